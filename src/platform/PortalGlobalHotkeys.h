#pragma once
// CPortalGlobalHotkeys: global hotkeys on Wayland through the desktop portal's GlobalShortcuts
// interface (org.freedesktop.portal.GlobalShortcuts) over the session bus. The portal binds a whole
// set of shortcuts per session and lets the user confirm or change the keys, so every change of the
// set opens a new session and binds the whole set again; our values are passed as the preferred
// triggers. Activated signals of our session are reported by id. Register cannot learn synchronously
// whether the desktop accepted a key, so it reports false only for keys the portal cannot express.
// UI thread only.

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>

#include "core/hotkey/IGlobalHotkeys.h"

namespace k9platform {

class CPortalGlobalHotkeys : public QObject, public k9::IGlobalHotkeys {
    Q_OBJECT
  public:
    // Null when the session bus has no portal offering GlobalShortcuts.
    static std::unique_ptr<CPortalGlobalHotkeys> Create();
    ~CPortalGlobalHotkeys() override;

    bool IsAvailable() const override { return true; }
    QString Reason() const override { return {}; }
    bool Register(int id, uint32_t value) override;
    void Unregister(int id) override;
    void SetActivatedHandler(ActivatedHandler handler) override { m_handler = std::move(handler); }

  private Q_SLOTS:
    void OnSessionCreated(uint response, const QVariantMap& results);
    void OnActivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                     const QVariantMap& options);

  private:
    CPortalGlobalHotkeys();
    void ScheduleBind();
    void Rebind();
    void CloseSession();
    QString RequestPath(const QString& token) const;

    std::map<int, uint32_t> m_shortcuts;
    QString m_session;
    QString m_pendingRequest;
    bool m_bindScheduled = false;
    int m_tokenCounter = 0;
    ActivatedHandler m_handler;
};

}  // namespace k9platform
