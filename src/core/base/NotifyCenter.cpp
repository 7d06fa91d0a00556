/*
 * Implements the event centre as a list of (id, guarded subscriber, shared handler) entries. Fire
 * runs the matching handlers synchronously. FireAsync wraps the event in a custom QEvent posted to
 * the centre, and customEvent later hands it to Fire on the centre's thread. Ending a subscription
 * resets its shared handler, so handlers already copied by a delivery in progress are skipped. One
 * destroyed connection per subscriber drops its subscriptions.
 */
#include "core/base/NotifyCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace k9 {
namespace {

class QueuedNotifyEvent : public QEvent {
public:
    // The QEvent owns the arguments until Qt deletes it after delivery.
    explicit QueuedNotifyEvent(std::unique_ptr<EventArgs> args) : QEvent(Type()), m_args(std::move(args)) {}
    static QEvent::Type Type() {
        // Registered once, so every queued event shares one type that customEvent can recognise.
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    const EventArgs& Args() const { return *m_args; }

private:
    std::unique_ptr<EventArgs> m_args;
};

}  // namespace

NotifyCenter::NotifyCenter(QObject* parent) : QObject(parent) {}

NotifyCenter& NotifyCenter::Instance() {
    static NotifyCenter* center = [] {
        auto* c = new NotifyCenter;
        // Moving to the application thread makes posted events run there. If no application exists
        // yet, the centre stays on the thread that created it.
        if (auto* app = QCoreApplication::instance()) c->moveToThread(app->thread());
        return c;
    }();
    return *center;
}

void NotifyCenter::Subscribe(int id, QObject* subscriber, Handler handler) {
    // A null subscriber or an empty handler is ignored. The same id may be subscribed more than
    // once, and each entry then runs.
    if (!subscriber || !handler) return;
    const bool known = std::any_of(m_subscriptions.begin(), m_subscriptions.end(),
                                   [subscriber](const Subscription& s) { return s.subscriber == subscriber; });
    // The destroyed signal is connected only for a subscriber with no current entry. The direct
    // connection runs the cleanup on the destroying thread before the address can be reused.
    if (!known) {
        connect(subscriber, &QObject::destroyed, this,
                [this, subscriber](QObject*) { OnSubscriberDestroyed(subscriber); }, Qt::DirectConnection);
    }
    m_subscriptions.push_back({id, subscriber, std::make_shared<Handler>(std::move(handler))});
}

void NotifyCenter::Unsubscribe(QObject* subscriber, int id) {
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
        // An id of 0 matches every entry of the subscriber. Resetting the handler before erasing
        // it makes a Fire in progress skip its copy.
        if (it->subscriber == subscriber && (id == 0 || it->id == id)) {
            *it->handler = nullptr;
            it = m_subscriptions.erase(it);
        } else {
            ++it;
        }
    }
}

void NotifyCenter::OnSubscriberDestroyed(QObject* subscriber) {
    // The QPointer is already null here; match by address before it is reused.
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
        // This also drops entries of any other subscriber whose pointer has already gone null.
        if (it->subscriber.isNull() || it->subscriber.data() == subscriber) {
            *it->handler = nullptr;
            it = m_subscriptions.erase(it);
        } else {
            ++it;
        }
    }
}

void NotifyCenter::Fire(const EventArgs& event) {
    // Copy the handlers first: a handler may subscribe or unsubscribe while we deliver. A handler
    // whose subscription ended meanwhile has been reset and is skipped.
    std::vector<std::shared_ptr<Handler>> handlers;
    for (const Subscription& s : m_subscriptions) {
        // Entries whose subscriber is gone are not delivered, even before their cleanup has run.
        if (s.id == event.Id() && s.subscriber) handlers.push_back(s.handler);
    }
    for (const auto& h : handlers) {
        if (*h) (*h)(event);
    }
}

void NotifyCenter::FireAsync(std::unique_ptr<EventArgs> event) {
    if (!event) return;
    // postEvent takes ownership of the wrapper. Delivery happens later through customEvent.
    QCoreApplication::postEvent(this, new QueuedNotifyEvent(std::move(event)));
}

int NotifyCenter::SubscriptionCount(int id) const {
    // Only subscriptions whose subscriber is still alive are counted.
    return static_cast<int>(std::count_if(m_subscriptions.begin(), m_subscriptions.end(),
                                          [id](const Subscription& s) { return s.id == id && s.subscriber; }));
}

void NotifyCenter::customEvent(QEvent* event) {
    if (event->type() == QueuedNotifyEvent::Type()) {
        Fire(static_cast<QueuedNotifyEvent*>(event)->Args());
        return;
    }
    // Other custom event types go to the base class.
    QObject::customEvent(event);
}

}  // namespace k9
