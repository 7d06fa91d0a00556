#pragma once
// CX11GlobalHotkeys: global hotkeys on X11 as passive key grabs on the root window. A hotkey is
// grabbed with every combination of Caps Lock and Num Lock so that the locks do not disable it.
// Another client holding the same key makes the grab fail with BadAccess; Register then reports
// false and grabs nothing.
//
// When the application runs on Qt's xcb platform, the grabs use Qt's connection and the key presses
// are taken from Qt's event stream by a native event filter. Otherwise (an offscreen Qt with a
// $DISPLAY, as in tests) the object opens its own connection and reads it through a socket
// notifier. UI thread only.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <map>
#include <memory>
#include <vector>

#include "core/hotkey/IGlobalHotkeys.h"

struct xcb_connection_t;
struct _XCBKeySymbols;
class QSocketNotifier;

namespace k9platform {

class CX11GlobalHotkeys : public QObject, public k9::IGlobalHotkeys, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    // Null when there is no X display to talk to.
    static std::unique_ptr<CX11GlobalHotkeys> Create();
    ~CX11GlobalHotkeys() override;

    bool IsAvailable() const override { return m_conn != nullptr; }
    QString Reason() const override { return {}; }
    bool Register(int id, uint32_t value) override;
    void Unregister(int id) override;
    void SetActivatedHandler(ActivatedHandler handler) override { m_handler = std::move(handler); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // True when the object uses Qt's own connection (and its native event filter).
    bool UsesQtConnection() const { return !m_own; }

  private:
    CX11GlobalHotkeys(xcb_connection_t* conn, bool own, uint32_t root);
    bool HandleEvent(const void* event);
    void Drain();
    void Ungrab(const std::vector<uint8_t>& codes, uint16_t mask);

    struct Grab {
        uint32_t value = 0;
        uint16_t mask = 0;
        std::vector<uint8_t> codes;
    };

    xcb_connection_t* m_conn = nullptr;
    bool m_own = false;
    uint32_t m_root = 0;
    _XCBKeySymbols* m_syms = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    std::map<int, Grab> m_grabs;
    ActivatedHandler m_handler;
};

}  // namespace k9platform
