// The card worker: exchanges run in order away from the posting thread, outcomes come back on it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/device/CardWorker.h"
#include "support/WaitFor.h"

namespace k9 {
namespace {

TEST(CardWorker, RunsExchangesInOrderAndAnswersOnThePostingThread) {
    QObject context;
    CCardWorker worker;
    // Only the worker writes these, and they are read after all three answers are in, so they need
    // no lock.
    std::vector<int> ran;  // written by the worker only, read after the answers are in
    std::vector<std::pair<int, bool>> answers;
    QThread* poster = QThread::currentThread();
    // Starts true and is cleared if any exchange runs on the posting thread; atomic because the
    // worker writes it while this thread reads it.
    std::atomic<bool> offThread{true};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(worker.Post(
            [&, i] {
                if (QThread::currentThread() == poster) offThread = false;
                ran.push_back(i);
                // Exchange 1 returns false, so its answer must report failure while 0 and 2 report
                // success.
                return i != 1;
            },
            &context,
            [&, i](bool ok) {
                // Each answer must run on the thread that posted it, not on the worker.
                EXPECT_EQ(QThread::currentThread(), poster);
                answers.emplace_back(i, ok);
            }));
    }
    EXPECT_TRUE(answers.empty());  // nothing is answered before the event loop runs
    // Waits until all three answers have come back on this thread.
    ASSERT_TRUE(test::WaitFor([&] { return answers.size() == 3; }));
    EXPECT_TRUE(offThread);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(answers, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}, {2, true}}));
    // The backlog counts exchanges not yet finished, so it is zero once all three are done.
    EXPECT_EQ(worker.Backlog(), 0);
}

TEST(CardWorker, AnswerIsDroppedWhenTheContextIsGone) {
    CCardWorker worker;
    auto context = std::make_unique<QObject>();
    std::atomic<bool> ran{false};
    bool answered = false;
    ASSERT_TRUE(worker.Post(
        [&] {
            ran = true;
            return true;
        },
        context.get(), [&](bool) { answered = true; }));
    // The exchange has run and left the backlog, so only its answer is still pending.
    ASSERT_TRUE(test::WaitFor([&] { return ran.load() && worker.Backlog() == 0; }));
    // Destroying the context before the answer is delivered must drop the answer.
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
}

TEST(CardWorker, StopDropsWhatIsStillQueued) {
    QObject context;
    std::atomic<int> ran{0};
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    {
        CCardWorker worker;
        worker.Post(
            [&] {
                // Announces that it has started, then holds the worker until the main thread
                // releases it.
                started = true;
                while (!release) QThread::msleep(1);
                ++ran;
                return true;
            },
            &context, {});
        // The first exchange must be under way before the others queue behind it.
        ASSERT_TRUE(test::WaitFor([&] { return started.load(); }));
        // These five queue behind the held exchange; each would add to ran if it ran.
        for (int i = 0; i < 5; ++i) worker.Post([&] { return ++ran > 0; }, &context, {});
        // Backlog 6 is the held exchange plus the five queued behind it.
        ASSERT_TRUE(test::WaitFor([&] { return worker.Backlog() == 6; }));
        // Frees the held exchange 20 ms later from another thread, while Stop is already under way
        // on this one.
        std::thread releaser([&] {
            QThread::msleep(20);
            release = true;
        });
        worker.Stop();
        releaser.join();
        // After Stop, Post refuses new exchanges and returns false.
        EXPECT_FALSE(worker.Post([] { return true; }, &context, {}));
    }
    EXPECT_EQ(ran, 1);  // the exchange in progress finished; the queued ones never ran
}

TEST(CardWorker, StopStillRunsTheExchangesPostedToRunAtStop) {
    QObject context;
    std::vector<int> ran;  // written by the worker only, read after it has stopped
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    {
        CCardWorker worker;
        worker.Post(
            [&] {
                started = true;
                while (!release) QThread::msleep(1);
                ran.push_back(0);
                return true;
            },
            &context, {});
        ASSERT_TRUE(test::WaitFor([&] { return started.load(); }));
        for (int i = 1; i <= 4; ++i) {
            // Even numbers are marked to run at stop and odd ones to be dropped, so the expected
            // order is 0, 2, 4.
            const auto atStop = i % 2 == 0 ? CCardWorker::AtStop::kRun : CCardWorker::AtStop::kDrop;
            worker.Post(
                [&ran, i] {
                    ran.push_back(i);
                    return true;
                },
                &context, {}, atStop);
        }
        std::thread releaser([&] {
            QThread::msleep(20);
            release = true;
        });
        worker.Stop();
        releaser.join();
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 2, 4}));
}

}  // namespace
}  // namespace k9
