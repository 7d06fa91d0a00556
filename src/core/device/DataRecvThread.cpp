#include "core/device/DataRecvThread.h"

#include <sys/prctl.h>

#include <chrono>

#include "core/base/Log.h"
#include "core/device/ICommDeviceMgmt.h"

namespace k9 {

namespace {

constexpr auto kLoopEndBound = std::chrono::milliseconds(2000);
constexpr int kStopBoundMs = 2000;
constexpr unsigned long kTimerSlackNs = 1000;

}  // namespace

CDataRecvThread::~CDataRecvThread() { StopLoop(); }

bool CDataRecvThread::StartFor(ICommDeviceMgmt* mgmt) {
    if (!mgmt || IsRunning()) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mgmt = mgmt;
        m_wake = false;
        m_quit = false;
    }
    return Start();
}

void CDataRecvThread::StopLoop() { Stop(kStopBoundMs); }

void CDataRecvThread::OnStopRequested() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_cv.notify_all();
}

bool CDataRecvThread::IsLoopIdle() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loopIdle;
}

bool CDataRecvThread::OnConnectDevice() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, kLoopEndBound, [this] { return m_loopIdle; })) {
        ICommDeviceMgmt* mgmt = m_mgmt;
        lock.unlock();
        K9_FAIL("**************check: RecvThreadProc not return");
        // Threads are never killed: Stop waits until the old loop reaches its own bound.
        StopLoop();
        if (!StartFor(mgmt)) return false;
        lock.lock();
    }
    const unsigned before = m_loopsStarted;
    m_wake = true;
    m_cv.notify_all();
    // Wait until the loop has been entered, so the first reply of the new connection is read.
    return m_cv.wait_for(lock, kLoopEndBound, [&] { return m_loopsStarted != before || m_quit; }) && !m_quit;
}

void CDataRecvThread::Run() {
    // Every exchange waits for this thread to pass the reply on. A transport that reads with a
    // timeout would otherwise wake up to 50 µs late (the kernel coalesces the timers of ordinary
    // threads), once per frame: 5 % on top of a 1 ms reply, for every block of a sound.
    prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
    for (;;) {
        ICommDeviceMgmt* mgmt = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [this] { return m_wake || m_quit; });
            if (m_quit) return;
            m_wake = false;
            m_loopIdle = false;
            ++m_loopsStarted;
            mgmt = m_mgmt;
        }
        m_cv.notify_all();
        if (mgmt) mgmt->RecvThreadProc();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_loopIdle = true;
        }
        m_cv.notify_all();
    }
}

}  // namespace k9
