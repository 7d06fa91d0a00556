#include "core/base/ThreadObject.h"

#include <chrono>

#include "core/base/Log.h"

CThreadObject::~CThreadObject() {
    // A subclass must stop its thread in its own destructor (Run() is gone by now); this only
    // guards against a leaked std::thread.
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
}

bool CThreadObject::Start() {
    if (m_thread.joinable()) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = false;
        m_finished = false;
    }
    m_stop = false;
    m_running = true;
    m_thread = std::thread(&CThreadObject::Body, this);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_started; });
    return true;
}

void CThreadObject::Body() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_started = true;
    }
    m_cv.notify_all();
    Run();
    m_running = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_cv.notify_all();
}

bool CThreadObject::Stop(int boundMs) {
    if (!m_thread.joinable()) return false;
    m_stop = true;
    OnStopRequested();
    bool inTime;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        inTime = m_cv.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return m_finished; });
    }
    if (!inTime) {
        // Never terminate a thread from outside: it may hold a lock or half a frame. Say so, then
        // wait for it to reach its own bound.
        K9_FAIL("thread did not stop within %d ms; waiting for it", boundMs);
    }
    m_thread.join();
    return inTime;
}
