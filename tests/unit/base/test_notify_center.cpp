/*
 * Exercises the event hub. Fire runs handlers synchronously, in subscription order. FireAsync from
 * another thread delivers on the UI thread once it processes events. A subscription ends when its
 * owning QObject is destroyed. The hub is a process-wide singleton, so a subscription lasts until
 * its owner dies; every test here keeps its owners local so they go with it. The last test checks
 * that window messages posted from a worker reach a QObject's customEvent in order.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/base/Events.h"
#include "core/base/NotifyCenter.h"
#include "core/base/WindowMessage.h"
#include "support/WaitFor.h"

using k9::EventParamChanged;
using k9::EventRecvData;
using k9::NotifyCenter;

TEST(NotifyCenter, SyncHandlersRunBeforeFireReturnsInSubscriptionOrder) {
    QObject a, b;
    std::vector<int> order;
    NotifyCenter::Instance().Subscribe<EventParamChanged>(&a, [&](const EventParamChanged& e) {
        order.push_back(1);
        EXPECT_EQ(e.values.size(), 1u);
    });
    NotifyCenter::Instance().Subscribe<EventParamChanged>(&b, [&](const EventParamChanged&) { order.push_back(2); });
    EventParamChanged e;
    e.values = {{15, 150}};
    // Fire returns only after every handler has run, so the order can be checked right after it.
    NotifyCenter::Instance().Fire(e);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(e.Id(), 10030002);
    EXPECT_STREQ(e.Name(), "on_param_changed");
}

TEST(NotifyCenter, QueuedEventsFromAWorkerArriveOnTheUiThread) {
    QObject subscriber;
    QThread* deliveredOn = nullptr;
    int firstByte = -1;
    NotifyCenter::Instance().Subscribe<EventRecvData>(&subscriber, [&](const EventRecvData& e) {
        deliveredOn = QThread::currentThread();
        firstByte = e.data[0];
    });
    std::thread worker([] {
        // The event is handed over by unique_ptr, so the worker gives up ownership to the hub's
        // queue.
        auto e = std::make_unique<EventRecvData>();
        e->data[0] = 0x9E;
        NotifyCenter::Instance().FireAsync(std::move(e));
    });
    worker.join();
    EXPECT_EQ(firstByte, -1) << "nothing is delivered before the UI thread runs its loop";
    // Polls until the queued handler sets firstByte; the check below confirms that handler ran on
    // the main thread.
    ASSERT_TRUE(k9test::WaitFor([&] { return firstByte != -1; }));
    EXPECT_EQ(firstByte, 0x9E);
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}

TEST(NotifyCenter, NoDeliveryAfterTheSubscriberIsGone) {
    int calls = 0;
    auto subscriber = std::make_unique<QObject>();
    NotifyCenter::Instance().Subscribe<EventRecvData>(subscriber.get(), [&](const EventRecvData&) { ++calls; });
    // Queues one event while the subscriber is alive, then destroys the subscriber before any
    // events are processed.
    NotifyCenter::Instance().FireAsync(std::make_unique<EventRecvData>());  // queued, not yet delivered
    subscriber.reset();
    NotifyCenter::Instance().Fire(EventRecvData());
    // Both pumps give the queued event every chance to arrive, so a zero count shows it was
    // dropped along with its subscriber rather than delayed.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0);
    // A count of zero also requires the subscriber from the queued-events test to be gone, which
    // holds because it was destroyed at the end of that test.
    EXPECT_EQ(NotifyCenter::Instance().SubscriptionCount(EventRecvData::kId), 0);
}

TEST(NotifyCenter, AHandlerMayUnsubscribeAnotherDuringDelivery) {
    QObject a;
    auto b = std::make_unique<QObject>();
    int bCalls = 0;
    // This handler is subscribed first and destroys b during delivery, so b's handler must be
    // skipped instead of being called for a subscriber that no longer exists.
    NotifyCenter::Instance().Subscribe<k9::EventDeviceChanged>(&a, [&](const k9::EventDeviceChanged&) { b.reset(); });
    NotifyCenter::Instance().Subscribe<k9::EventDeviceChanged>(b.get(), [&](const k9::EventDeviceChanged&) { ++bCalls; });
    NotifyCenter::Instance().Fire(k9::EventDeviceChanged());
    EXPECT_EQ(bCalls, 0);
    NotifyCenter::Instance().Unsubscribe(&a);
}

namespace {
// Records each window message it receives and the thread it ran on; events of any other type are
// ignored.
class MessageSink : public QObject {
public:
    std::vector<std::tuple<unsigned, uintptr_t, intptr_t>> got;
    QThread* thread = nullptr;

protected:
    void customEvent(QEvent* e) override {
        // Other custom events return before the cast, so the static_cast only ever sees a
        // WindowMessageEvent.
        if (e->type() != k9::WindowMessageEvent::Type()) return;
        auto* m = static_cast<k9::WindowMessageEvent*>(e);
        got.emplace_back(m->Message(), m->WParam(), m->LParam());
        thread = QThread::currentThread();
    }
};
}  // namespace

TEST(WindowMessage, PostedFromAWorkerInOrder) {
    MessageSink sink;
    std::thread worker([&] {
        // The messages are posted from a worker thread but delivered in posting order on the
        // thread that owns the sink, here the main thread.
        k9::PostWindowMessage(&sink, 1125, 3, 33);
        k9::PostWindowMessage(&sink, 1125, 7, 1);
    });
    worker.join();
    ASSERT_TRUE(k9test::WaitFor([&] { return sink.got.size() == 2; }));
    EXPECT_EQ(sink.got[0], std::make_tuple(1125u, uintptr_t{3}, intptr_t{33}));
    EXPECT_EQ(sink.got[1], std::make_tuple(1125u, uintptr_t{7}, intptr_t{1}));
    EXPECT_EQ(sink.thread, QCoreApplication::instance()->thread());
}
