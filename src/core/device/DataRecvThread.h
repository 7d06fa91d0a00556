#pragma once
// The device manager's receive thread. It lives as long as the manager and runs one receive loop
// (ICommDeviceMgmt::RecvThreadProc) per connection, sleeping on its wake signal in between.
// StartFor, StopLoop and OnConnectDevice are called from the manager's owning thread; the loop
// itself runs on this thread.

#include <condition_variable>
#include <mutex>

#include "core/base/ThreadObject.h"

namespace k9 {

class ICommDeviceMgmt;

class CDataRecvThread : public CThreadObject {
  public:
    CDataRecvThread() = default;
    ~CDataRecvThread() override;

    // Remembers the manager and starts the thread (asleep until OnConnectDevice). False for a null
    // manager or a running thread.
    bool StartFor(ICommDeviceMgmt* mgmt);
    // Ends the thread: the running loop must already have been told to return (the manager clears
    // its running flag and cancels the read first).
    void StopLoop();
    // Makes sure a fresh receive loop starts: waits up to 2000 ms for the previous loop to end (if
    // it does not, logs and restarts the thread), then wakes the thread and waits until the loop
    // has been entered.
    bool OnConnectDevice();
    // True while no receive loop runs.
    bool IsLoopIdle() const;

  protected:
    void Run() override;
    void OnStopRequested() override;

  private:
    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_cv;
    ICommDeviceMgmt* m_mgmt = nullptr;
    bool m_wake = false;     // a loop is asked for
    bool m_loopIdle = true;  // no loop runs
    bool m_quit = false;     // the thread is asked to end
    unsigned m_loopsStarted = 0;
};

}  // namespace k9
