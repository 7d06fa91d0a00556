#pragma once
// Base of the program's worker threads (receive thread, downloaders).
//
// Start() returns once the body has begun running. Stop() sets the stop flag, calls
// OnStopRequested() so the subclass can wake a blocking call, and joins. A thread is never killed
// from outside: if the body overruns the stop bound the overrun is logged and Stop() keeps waiting,
// so every blocking call inside Run() must have a bound of its own.
// Start/Stop are called from the owning thread only; IsStopRequested() from any thread.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CThreadObject {
public:
    CThreadObject() = default;
    virtual ~CThreadObject();
    CThreadObject(const CThreadObject&) = delete;
    CThreadObject& operator=(const CThreadObject&) = delete;

    // Starts the thread and waits until Run() has been entered. False when already running.
    bool Start();
    // Requests the stop and joins. Returns false when the bound was overrun (the thread is still
    // joined before returning) or when no thread was running.
    bool Stop(int boundMs = 5000);

    bool IsRunning() const { return m_running.load(); }
    bool IsStopRequested() const { return m_stop.load(); }

protected:
    virtual void Run() = 0;
    // Called on the stopping thread after the stop flag is set; wake blocking calls here.
    virtual void OnStopRequested() {}

private:
    void Body();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::mutex m_mutex;  // guards m_started and m_finished
    std::condition_variable m_cv;
    bool m_started = false;
    bool m_finished = false;
};
