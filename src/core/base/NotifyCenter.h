#pragma once
// Program-wide events with a numeric id and a name.
//
// Fire() delivers synchronously: every handler of the event's id runs, in subscription order, before
// Fire() returns. FireAsync() may be called from any thread; the event is delivered the same way on
// the thread the centre lives on (the UI thread). A subscription ends when its subscriber QObject is
// destroyed; a handler whose subscription ended is never called, even for events already queued.
// Subscribe/Unsubscribe/Fire are UI-thread calls.

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace k9 {

class EventArgs {
public:
    EventArgs(int id, const char* name) : m_id(id), m_name(name) {}
    virtual ~EventArgs() = default;

    int Id() const { return m_id; }
    const char* Name() const { return m_name; }
    QObject* Sender() const { return m_sender; }
    void SetSender(QObject* sender) { m_sender = sender; }

private:
    int m_id;
    const char* m_name;
    QPointer<QObject> m_sender;
};

// Base for concrete events: struct EventX : EventT<EventX, 10030001> { static constexpr ... kName }.
template <class Derived, int ID>
class EventT : public EventArgs {
public:
    static constexpr int kId = ID;
    EventT() : EventArgs(ID, Derived::kName) {}
};

class NotifyCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const EventArgs&)>;

    // The process-wide centre, created on first use and moved to the application's thread.
    static NotifyCenter& Instance();

    void Subscribe(int id, QObject* subscriber, Handler handler);
    template <class E>
    void Subscribe(QObject* subscriber, std::function<void(const E&)> handler) {
        Subscribe(E::kId, subscriber,
                  [h = std::move(handler)](const EventArgs& e) { h(static_cast<const E&>(e)); });
    }
    // Ends the subscriber's subscriptions to `id` (all of them when id is 0).
    void Unsubscribe(QObject* subscriber, int id = 0);

    void Fire(const EventArgs& event);
    void FireAsync(std::unique_ptr<EventArgs> event);

    int SubscriptionCount(int id) const;

protected:
    void customEvent(QEvent* event) override;

private:
    explicit NotifyCenter(QObject* parent = nullptr);
    struct Subscription {
        int id;
        QPointer<QObject> subscriber;
        std::shared_ptr<Handler> handler;  // reset when the subscription ends
    };
    void OnSubscriberDestroyed(QObject* subscriber);

    std::vector<Subscription> m_subscriptions;
};

}  // namespace k9
