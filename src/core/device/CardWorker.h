#pragma once
// CCardWorker: runs exchanges with the card away from the UI thread. An exchange is a function
// that talks to the card (through the device manager's SendAndReceive, which serialises it with
// every other sender); its outcome comes back to the poster as a queued call on the thread of a
// context object, so the poster never waits. Exchanges run one at a time, in the order posted.
//
// Owned by the card stack; started at construction, stopped at destruction after the exchange in
// progress (whose every wait is bounded by the device manager's timeouts) and the queued exchanges
// posted to run at stop (the end of a session must still reach the card). Post from any thread.

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "core/base/ThreadObject.h"

namespace k9 {

class CCardWorker : public CThreadObject {
  public:
    using Exchange = std::function<bool()>;
    using Done = std::function<void(bool ok)>;
    // What happens to a queued exchange when the worker is asked to stop.
    enum class AtStop { kDrop, kRun };

    CCardWorker();
    ~CCardWorker() override;

    // Queues `exchange`; `done` runs later on the thread of `context` with its outcome, unless the
    // context is gone by then. False (nothing queued) once the worker is stopping.
    bool Post(Exchange exchange, QObject* context, Done done, AtStop atStop = AtStop::kDrop);
    // Exchanges queued or running.
    int Backlog() const;

  protected:
    void Run() override;
    void OnStopRequested() override;

  private:
    struct Job {
        Exchange exchange;
        QPointer<QObject> context;
        Done done;
        AtStop atStop = AtStop::kDrop;
    };
    void RunJob(Job& job);

    mutable std::mutex m_lock;  // guards m_jobs and m_running
    std::condition_variable m_cv;
    std::deque<Job> m_jobs;
    int m_running = 0;
};

}  // namespace k9
