/*
 * Registers hotkeys with the desktop portal's GlobalShortcuts interface and passes activations to
 * m_handler. Register and Unregister only edit m_shortcuts and schedule one rebind on the next
 * event-loop pass. Rebind closes any old session and requests a new one. OnSessionCreated answers
 * the portal Request's Response by sending the whole set with BindShortcuts, and OnActivated maps
 * "k9-<id>" back to the id. Apart from the blocking probe in Create, every D-Bus call here is sent
 * with NoBlock.
 */
#include "platform/PortalGlobalHotkeys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>

#include "core/base/Log.h"
#include "platform/HotkeyKeysyms.h"

namespace {

// The struct marshalled by the operators below as (string, dict), the element type of the list
// BindShortcuts receives.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

}  // namespace

// Declared at global scope because the types live in the global anonymous namespace.
Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(PortalShortcuts)

namespace k9platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
constexpr int kProbeTimeoutMs = 1000;

QString ShortcutId(int id) { return QStringLiteral("k9-%1").arg(id); }

}  // namespace

// Returns nullptr when there is no session bus or the portal does not answer the version query
// within kProbeTimeoutMs.
std::unique_ptr<CPortalGlobalHotkeys> CPortalGlobalHotkeys::Create() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return nullptr;
    QDBusMessage probe = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    probe << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(probe, QDBus::Block, kProbeTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return nullptr;
    return std::unique_ptr<CPortalGlobalHotkeys>(new CPortalGlobalHotkeys());
}

CPortalGlobalHotkeys::CPortalGlobalHotkeys() {
    // The types must be registered before any message carries a PortalShortcuts list.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    // The subscription covers every session; OnActivated filters by m_session.
    QDBusConnection::sessionBus().connect(
        kService, kPath, kInterface, QStringLiteral("Activated"), this,
        SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

CPortalGlobalHotkeys::~CPortalGlobalHotkeys() { CloseSession(); }

bool CPortalGlobalHotkeys::Register(int id, uint32_t value) {
    // Values with no trigger text are rejected, so m_shortcuts only holds values PortalTrigger can
    // render.
    if (PortalTrigger(value).isEmpty()) return false;
    // Registering an id again replaces its value.
    m_shortcuts[id] = value;
    ScheduleBind();
    return true;
}

void CPortalGlobalHotkeys::Unregister(int id) {
    // A rebind is scheduled only when an entry was actually erased.
    if (m_shortcuts.erase(id)) ScheduleBind();
}

void CPortalGlobalHotkeys::ScheduleBind() {
    // Registering all hotkeys calls Register many times; the portal gets the whole set once.
    if (m_bindScheduled) return;
    m_bindScheduled = true;
    // With `this` as context, the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_bindScheduled = false;
        Rebind();
    });
}

QString CPortalGlobalHotkeys::RequestPath(const QString& token) const {
    // Builds the Request path the portal will use: unique name ":1.42" becomes "1_42", giving
    // .../request/1_42/k9panelN. Knowing the path in advance lets the Response subscription exist
    // before the call is sent.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void CPortalGlobalHotkeys::CloseSession() {
    if (m_session.isEmpty()) return;
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                       QStringLiteral("Close")),
        QDBus::NoBlock);
    // The session is forgotten at once, without waiting for Close to be answered.
    m_session.clear();
}

void CPortalGlobalHotkeys::Rebind() {
    CloseSession();
    // With no shortcuts left, the old session is closed and no new one is opened.
    if (m_shortcuts.empty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A fresh token on each rebind keeps request and session paths from colliding.
    const QString token = QStringLiteral("k9panel%1").arg(++m_tokenCounter);
    // Drops the subscription of an earlier request still in flight, so its late Response cannot
    // bind a stale session.
    if (!m_pendingRequest.isEmpty()) {
        bus.disconnect(kService, m_pendingRequest, kRequest, QStringLiteral("Response"), this,
                       SLOT(OnSessionCreated(uint, QVariantMap)));
    }
    m_pendingRequest = RequestPath(token);
    bus.connect(kService, m_pendingRequest, kRequest, QStringLiteral("Response"), this,
                SLOT(OnSessionCreated(uint, QVariantMap)));
    QDBusMessage create =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), token},
                          {QStringLiteral("session_handle_token"), token}};
    bus.call(create, QDBus::NoBlock);
}

void CPortalGlobalHotkeys::OnSessionCreated(uint response, const QVariantMap& results) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Unsubscribes on any response, whether success or failure.
    bus.disconnect(kService, m_pendingRequest, kRequest, QStringLiteral("Response"), this,
                   SLOT(OnSessionCreated(uint, QVariantMap)));
    m_pendingRequest.clear();
    // The portal reports 0 for success; other codes mean the request was cancelled or failed.
    if (response != 0) {
        K9_FAIL("the desktop portal refused a shortcut session (%u)", response);
        return;
    }
    // The handle may arrive as a string or as an object path, so both forms are tried.
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (m_session.isEmpty()) {
        m_session = qvariant_cast<QDBusObjectPath>(results.value(QStringLiteral("session_handle"))).path();
    }
    PortalShortcuts shortcuts;
    // The whole set is always sent; the trigger is only a preference the portal may change.
    for (const auto& [id, value] : m_shortcuts) {
        const QString trigger = PortalTrigger(value);
        shortcuts.push_back({ShortcutId(id),
                             {{QStringLiteral("description"), QStringLiteral("K9 Max %1").arg(id)},
                              {QStringLiteral("preferred_trigger"), trigger}}});
    }
    QDBusMessage bind =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    bind << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), QStringLiteral("k9bind%1").arg(m_tokenCounter)}};
    bus.call(bind, QDBus::NoBlock);
}

void CPortalGlobalHotkeys::OnActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong,
                                       const QVariantMap&) {
    // Ignores activations from other sessions and ids without the "k9-" prefix.
    if (session.path() != m_session || !shortcutId.startsWith(QLatin1String("k9-"))) return;
    bool ok = false;
    const int id = shortcutId.mid(3).toInt(&ok);
    // Only ids still registered reach the handler, and only when a handler is set.
    if (ok && m_shortcuts.count(id) && m_handler) m_handler(id);
}

}  // namespace k9platform
