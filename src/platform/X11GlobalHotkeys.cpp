/*
 * Registers global hotkeys as passive key grabs on the root window and turns matching key presses
 * into calls of the activated handler. Create uses Qt's xcb connection when there is one and
 * otherwise opens its own. Events arrive through the native event filter or, for an own
 * connection, through a socket notifier that drains the queue. Register grabs every keycode of the
 * key under each lock combination and records the grab by id. HandleEvent matches presses against
 * those records and posts the handler call to the event loop. The destructor ungrabs everything
 * before freeing the key symbols and closing any own connection.
 */
#include "platform/X11GlobalHotkeys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>

#include "core/base/Log.h"
#include "platform/HotkeyKeysyms.h"

namespace k9platform {

namespace {

// A grab must hold whatever the lock keys are: none, Caps Lock, Num Lock (Mod2) and both.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Only Shift, Control and Mod1 take part in matching a press, so lock bits in the event state
// never matter.
constexpr uint16_t kHotkeyMasks = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

// Walks the setup's screen list to the given screen; returns 0 when the server has fewer screens.
uint32_t FirstRoot(xcb_connection_t* c, int screen) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screen; ++i) xcb_screen_next(&it);
    return it.rem ? it.data->root : 0;
}

}  // namespace

std::unique_ptr<CX11GlobalHotkeys> CX11GlobalHotkeys::Create() {
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* c = x11->connection()) {
            return std::unique_ptr<CX11GlobalHotkeys>(new CX11GlobalHotkeys(c, false, FirstRoot(c, 0)));
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<CX11GlobalHotkeys>(new CX11GlobalHotkeys(c, true, FirstRoot(c, screen)));
}

CX11GlobalHotkeys::CX11GlobalHotkeys(xcb_connection_t* conn, bool own, uint32_t root)
    : m_conn(conn), m_own(own), m_root(root), m_syms(xcb_key_symbols_alloc(conn)) {
    if (m_own) {
        // Qt does not read this connection, so its socket is watched here and each readable signal
        // drains the queue.
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    } else {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

CX11GlobalHotkeys::~CX11GlobalHotkeys() {
    while (!m_grabs.empty()) Unregister(m_grabs.begin()->first);
    if (!m_own && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_syms) xcb_key_symbols_free(m_syms);
    if (m_own) xcb_disconnect(m_conn);
}

bool CX11GlobalHotkeys::Register(int id, uint32_t value) {
    // Registering an id again first releases its old grab.
    Unregister(id);
    // The low 16 bits of value select the key and the high 16 bits the modifiers.
    const uint32_t sym = KeysymFromVirtualKey(uint16_t(value & 0xFFFF));
    if (sym == 0) {
        K9_FAIL("hotkey 0x%08X has no key on X11", unsigned(value));
        return false;
    }
    Grab grab;
    grab.value = value;
    grab.mask = X11ModifierMask(uint16_t(value >> 16));
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_syms, sym)) {
        // A keysym can sit on several keycodes; the returned list ends at XCB_NO_SYMBOL and is
        // freed with free.
        for (xcb_keycode_t* k = codes; *k != XCB_NO_SYMBOL; ++k) grab.codes.push_back(*k);
        std::free(codes);
    }
    if (grab.codes.empty()) {
        K9_FAIL("keysym 0x%X is not on this keyboard", unsigned(sym));
        return false;
    }
    std::vector<xcb_void_cookie_t> cookies;
    for (uint8_t code : grab.codes) {
        for (uint16_t lock : kLockMasks) {
            // Checked requests return each grab's error on its own cookie; two keycodes, for
            // example, make 2 × 4 = 8 grabs.
            cookies.push_back(xcb_grab_key_checked(m_conn, 1, m_root, uint16_t(grab.mask | lock), code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    // Every cookie is checked even after a refusal, so each error reply is read and freed.
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_conn, cookie)) {
            refused = true;
            std::free(error);
        }
    }
    if (refused) {
        // Another program holds the key: give back the lock variants that were granted.
        Ungrab(grab.codes, grab.mask);
        K9_FAIL("hotkey 0x%08X is held by another program", unsigned(value));
        return false;
    }
    m_grabs[id] = std::move(grab);
    // The checks above read from the socket, so events that arrived meanwhile can sit in xcb's
    // queue without the notifier firing again; a drain on the next loop turn picks them up.
    if (m_own) QTimer::singleShot(0, this, [this] { Drain(); });
    return true;
}

void CX11GlobalHotkeys::Unregister(int id) {
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end()) return;
    Ungrab(it->second.codes, it->second.mask);
    m_grabs.erase(it);
}

void CX11GlobalHotkeys::Ungrab(const std::vector<uint8_t>& codes, uint16_t mask) {
    for (uint8_t code : codes) {
        for (uint16_t lock : kLockMasks) xcb_ungrab_key(m_conn, code, m_root, uint16_t(mask | lock));
    }
    // Ungrab requests are unchecked and only queued, so they are flushed to reach the server now.
    xcb_flush(m_conn);
}

bool CX11GlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    return HandleEvent(message);
}

void CX11GlobalHotkeys::Drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
        HandleEvent(event);
        std::free(event);
    }
}

bool CX11GlobalHotkeys::HandleEvent(const void* message) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events delivered by SendEvent; masking it treats them like real ones.
    const uint8_t type = event->response_type & 0x7F;
    if (type == XCB_MAPPING_NOTIFY) {
        xcb_refresh_keyboard_mapping(
            m_syms, reinterpret_cast<xcb_mapping_notify_event_t*>(const_cast<void*>(message)));
        // Returns false so Qt also sees the keyboard mapping change.
        return false;
    }
    if (type != XCB_KEY_PRESS) return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->event != m_root) return false;
    // Example: Ctrl+Alt with Num Lock on gives Control, Mod1 and Mod2; the mask keeps
    // Control|Mod1, which matches a grab registered with those two.
    const uint16_t mask = key->state & kHotkeyMasks;
    for (const auto& [id, grab] : m_grabs) {
        if (grab.mask != mask) continue;
        for (uint8_t code : grab.codes) {
            if (code != key->detail) continue;
            if (m_handler) {
                // The handler may open dialogs; the event loop must not be entered from the filter.
                QTimer::singleShot(0, this, [this, id = id] {
                    if (m_handler) m_handler(id);
                });
            }
            // Returning true consumes the press, so Qt does not pass it to a window.
            return true;
        }
    }
    return false;
}

}  // namespace k9platform
