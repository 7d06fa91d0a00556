#include "platform/X11Compositor.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>

namespace k9platform {

// Asks the X server whether any client owns the compositing-manager selection of the DISPLAY's
// screen, over a connection opened and closed within the call.
bool X11HasCompositor() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    int screen = 0;
    // screen receives the screen number from DISPLAY, so ":0.1" makes the selection name
    // _NET_WM_CM_S1.
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return false;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    bool owned = false;
    if (xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr)) {
        if (atom->atom != XCB_ATOM_NONE) {
            if (xcb_get_selection_owner_reply_t* owner =
                    xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr)) {
                owned = owner->owner != XCB_NONE;
                std::free(owner);
            }
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return owned;
}

}  // namespace k9platform
