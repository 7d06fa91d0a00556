/*
 * Tests a thread wrapper that runs a subclass's Run body, wakes it through OnStopRequested and
 * waits a bounded time in Stop. Also tests the logger's line format, how it shortens function
 * names and how it caps the log file's size. LogCapture registers a log observer for the length of
 * a test and collects the level and text of each line.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <string>
#include <vector>

#include "core/base/Log.h"
#include "core/base/ThreadObject.h"

namespace {

// Run waits on a condition variable, counting wake-ups, until a stop is requested; extraMs makes
// it linger after the loop so that it overruns Stop's time limit.
class Waiter : public CThreadObject {
public:
    // Stopping in the destructor joins the thread before the mutex and condition variable it uses
    // are destroyed.
    ~Waiter() override { Stop(); }
    std::atomic<int> loops{0};
    int extraMs = 0;

protected:
    void Run() override {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!IsStopRequested()) {
            ++loops;
            // The ten-second timeout is only a backstop; normally OnStopRequested ends the wait.
            m_cv.wait_for(lock, std::chrono::seconds(10));
        }
        lock.unlock();
        if (extraMs) std::this_thread::sleep_for(std::chrono::milliseconds(extraMs));
    }
    void OnStopRequested() override {
        // Notifying under the mutex means the wake cannot fall between Run's stop check and its
        // wait, because Run holds the mutex across both.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

struct LogCapture {
    // The observer appends under the mutex in case lines arrive from another thread.
    LogCapture() : token(k9::AddLogObserver([this](int level, const std::string& l) {
        std::lock_guard<std::mutex> g(m);
        lines.push_back({level, l});
    })) {}
    ~LogCapture() { k9::RemoveLogObserver(token); }
    std::mutex m;
    std::vector<std::pair<int, std::string>> lines;
    int token;
};

}  // namespace

TEST(ThreadObject, StartWaitsForTheBodyAndStopWakesIt) {
    Waiter w;
    ASSERT_TRUE(w.Start());
    EXPECT_TRUE(w.IsRunning());
    EXPECT_FALSE(w.Start()) << "already running";
    const auto t0 = std::chrono::steady_clock::now();
    // Returns well before the ten-second wait would end, which shows OnStopRequested woke the
    // body.
    EXPECT_TRUE(w.Stop(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << "woken, not timed out";
    EXPECT_FALSE(w.IsRunning());
    ASSERT_TRUE(w.Start()) << "a stopped thread object can start again";
    EXPECT_TRUE(w.Stop());
    EXPECT_FALSE(w.Stop()) << "nothing left to stop";
}

TEST(ThreadObject, AnOverrunIsLoggedAndStillJoined) {
    LogCapture log;
    Waiter w;
    w.extraMs = 300;
    ASSERT_TRUE(w.Start());
    // The body sleeps 300 ms, so Stop(50) gives up waiting and returns false; yet the thread is
    // still joined and an overrun line is logged.
    EXPECT_FALSE(w.Stop(50));
    EXPECT_FALSE(w.IsRunning());
    bool logged = false;
    for (const auto& [level, line] : log.lines) logged |= line.find("did not stop within 50 ms") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(Log, LineFormatAndLevels) {
    LogCapture log;
    K9_FAIL("Send failed. cmd=0x%02x", 0x94);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, k9::kLogFailure);
    const std::string& line = log.lines[0].second;
    // The printf-formatted message comes first, then the shortened function name and file:line.
    EXPECT_EQ(line.rfind("Send failed. cmd=0x94 ", 0), 0u) << line;
    EXPECT_NE(line.find(" Log_LineFormatAndLevels_Test::TestBody "), std::string::npos) << line;
    EXPECT_NE(line.find("test_threads_and_log.cpp:"), std::string::npos) << line;
}

TEST(Log, ShortFunctionNames) {
    // The return type, virtual, the k9:: prefix, the parameters and a trailing const are stripped.
    EXPECT_EQ(k9::ShortFunctionName("virtual bool k9::CDeviceManager::SendAndReceive(uint8_t*, int)"),
              "CDeviceManager::SendAndReceive");
    EXPECT_EQ(k9::ShortFunctionName("int main(int, char**)"), "main");
    EXPECT_EQ(k9::ShortFunctionName("std::vector<int> CWorkSpace::Pending() const"), "CWorkSpace::Pending");
}

TEST(Log, FileIsCappedWithOneRotation) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("k9panel.log").toStdString();
    k9::SetLogStderrLevel(99);
    // Caps the file near 1000 bytes; 100 lines of about 55 bytes each would exceed 5000 bytes
    // without the cap.
    k9::SetLogFile(path, 1000);
    for (int i = 0; i < 100; ++i) K9_TRACE("line %d of a log that must not grow without bound", i);
    k9::SetLogFile({});
    k9::SetLogStderrLevel(k9::kLogTrace);
    // The size may run one line past the cap, and exactly one rotated file exists, so nothing is
    // kept beyond .1.
    EXPECT_LE(QFile(QString::fromStdString(path)).size(), 1200);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path + ".1")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".2")));
}
