/*
 * Finds top-level windows on the X display whose title matches exactly and sends each one a
 * WM_DELETE_WINDOW client message. It uses a connection opened and closed within the call.
 * Candidates come from the window manager's client list or, without one, from the root's children.
 * The title is read from _NET_WM_NAME first and WM_NAME second.
 */
#include "platform/X11WindowCloser.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/Log.h"

namespace k9platform {
namespace {

// Frees xcb replies, which the library allocates with malloc.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads a property; empty when absent. At most 64 KiB (titles and client lists are far smaller).
QByteArray Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    XcbReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 16384), nullptr));
    // A reply type of NONE means the window has no such property.
    if (!r || r->type == XCB_ATOM_NONE) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                      xcb_get_property_value_length(r.get()));
}

// Without a window manager the top-level windows are the root's children.
std::vector<xcb_window_t> RootChildren(xcb_connection_t* c, xcb_window_t root) {
    XcbReply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!r) return {};
    const xcb_window_t* children = xcb_query_tree_children(r.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(r.get()));
}

}  // namespace

int CloseX11WindowsByTitle(const QString& title) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return 0;
    int screenNo = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNo);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return 0;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNo && it.rem; ++i) xcb_screen_next(&it);
    // The screen index comes from DISPLAY, as ":0.1" selects screen 1.
    const xcb_window_t root = it.data ? it.data->root : 0;

    const xcb_atom_t clientList = Atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t netName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(c, "WM_DELETE_WINDOW");

    const QByteArray list = root ? Property(c, root, clientList, XCB_ATOM_WINDOW) : QByteArray();
    // The client list is an array of 32-bit window ids; 12 bytes, for example, give three windows.
    std::vector<xcb_window_t> windows(size_t(list.size()) / sizeof(xcb_window_t));
    if (!windows.empty()) {
        std::memcpy(windows.data(), list.constData(), windows.size() * sizeof(xcb_window_t));
    } else if (root) {
        windows = RootChildren(c, root);  // no window manager keeps a client list
    }

    const QByteArray wanted = title.toUtf8();
    int closed = 0;
    for (xcb_window_t w : windows) {
        QByteArray name = Property(c, w, netName, utf8);
        if (name.isEmpty()) name = Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        // Compared as UTF-8 bytes, so case and spacing must match exactly.
        if (name != wanted) continue;
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = protocols;
        ev.data.data32[0] = deleteWindow;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        // With no event mask and no propagation, the message goes to the client that created the
        // window.
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        ++closed;
    }
    // The send requests are only queued; flushing writes them before the connection closes.
    xcb_flush(c);
    xcb_disconnect(c);
    if (closed) K9_TRACE("asked %d window(s) titled %s to close", closed, wanted.constData());
    return closed;
}

}  // namespace k9platform
