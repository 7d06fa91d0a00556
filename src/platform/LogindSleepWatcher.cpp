/*
 * Turns logind's sleep notifications into two Qt signals and holds a delay inhibitor while the
 * machine is awake. The constructor subscribes to PrepareForSleep and requests the first
 * inhibitor. OnPrepareForSleep emits SleepComing before dropping the inhibitor. On wake it
 * requests a fresh inhibitor before emitting Resumed.
 */
#include "platform/LogindSleepWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "core/base/Log.h"

namespace k9 {

LogindSleepWatcher::LogindSleepWatcher(QObject* parent)
    : LogindSleepWatcher(QDBusConnection::systemBus(), parent) {}

LogindSleepWatcher::LogindSleepWatcher(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    // With no connection there is neither a subscription nor an inhibitor, and IsWatching stays
    // false.
    if (!m_bus.isConnected()) {
        K9_TRACE("no system bus: sleep and resume are not followed");
        return;
    }
    m_watching = m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                               QString::fromLatin1(kInterface), QStringLiteral("PrepareForSleep"), this,
                               SLOT(OnPrepareForSleep(bool)));
    if (!m_watching) K9_FAIL("cannot follow logind's PrepareForSleep");
    // The inhibitor is requested even when the subscription failed.
    TakeInhibitor();
}

void LogindSleepWatcher::TakeInhibitor() {
    // Returns while a descriptor is still held, so only one inhibitor is kept at a time.
    if (m_inhibitor.isValid()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("k9panel")
         << QStringLiteral("Closing the K9 card session") << QStringLiteral("delay");
    // Called asynchronously with a 3000 ms timeout so the UI thread never waits on logind. The
    // watcher is parented to this object.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 3000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isValid()) {
            // logind delays sleep for as long as this file descriptor stays open.
            m_inhibitor = reply.value();
        } else {
            K9_TRACE("no sleep inhibitor: %s", qUtf8Printable(reply.error().message()));
        }
        w->deleteLater();
    });
}

void LogindSleepWatcher::OnPrepareForSleep(bool sleeping) {
    if (sleeping) {
        // Emitted before the descriptor is released, so directly connected receivers finish before
        // sleep is allowed to proceed.
        Q_EMIT SleepComing();
        m_inhibitor = QDBusUnixFileDescriptor();  // closing it lets the machine go to sleep
    } else {
        TakeInhibitor();
        Q_EMIT Resumed();
    }
}

}  // namespace k9
