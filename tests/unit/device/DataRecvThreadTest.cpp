// The receive thread: one loop per connection, and a loop that outstays its bound at the next
// connection is waited for (never killed), logged and replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "DeviceTestSupport.h"
#include "FakeDeviceMgmt.h"
#include "core/device/DataRecvThread.h"

using namespace std::chrono_literals;
using k9test::LogCapture;

namespace {

// A receive loop that returns only when released.
class HeldLoopMgmt : public k9test::FakeDeviceMgmt {
  public:
    void RecvThreadProc() override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++loops;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_released; });
        m_released = false;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
    }
    bool WaitLoops(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, 2s, [&] { return loops >= count; });
    }
    int loops = 0;  // guarded by m_mutex

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

}  // namespace

TEST(DataRecvThreadTest, RunsOneLoopPerConnection) {
    HeldLoopMgmt mgmt;
    k9::CDataRecvThread thread;
    EXPECT_FALSE(thread.StartFor(nullptr));
    ASSERT_TRUE(thread.StartFor(&mgmt));
    EXPECT_FALSE(thread.StartFor(&mgmt));  // already running
    EXPECT_TRUE(thread.IsLoopIdle());
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(thread.OnConnectDevice());
        ASSERT_TRUE(mgmt.WaitLoops(n));
        EXPECT_FALSE(thread.IsLoopIdle());
        mgmt.Release();
        ASSERT_TRUE(k9test::WaitFor([&] { return thread.IsLoopIdle(); }, 1000));
    }
    thread.StopLoop();
}

TEST(DataRecvThreadTest, ALoopThatDoesNotEndIsWaitedForLoggedAndReplaced) {
    HeldLoopMgmt mgmt;
    k9::CDataRecvThread thread;
    ASSERT_TRUE(thread.StartFor(&mgmt));
    ASSERT_TRUE(thread.OnConnectDevice());
    ASSERT_TRUE(mgmt.WaitLoops(1));
    // The old loop ends only after the 2000 ms bound has passed.
    std::thread releaser([&] {
        std::this_thread::sleep_for(2300ms);
        mgmt.Release();
    });
    LogCapture log;
    EXPECT_TRUE(thread.OnConnectDevice());
    releaser.join();
    EXPECT_EQ(log.Count("**************check: RecvThreadProc not return"), 1);
    EXPECT_TRUE(mgmt.WaitLoops(2));  // a fresh loop runs on the restarted thread
    mgmt.Release();
    thread.StopLoop();
}
