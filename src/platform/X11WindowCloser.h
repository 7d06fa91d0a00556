#pragma once
// Closing another program's top-level window by its title on an X11 display: the stand-in for
// FindWindow + WM_CLOSE, used to close the sibling firmware tool at start-up.
// Any thread; opens its own short-lived display connection.

#include <QString>

namespace k9platform {

// Sends WM_DELETE_WINDOW (the polite close a window manager sends) to every client window listed in
// the root window's _NET_CLIENT_LIST (or the root's children when no window manager keeps that list) whose
// _NET_WM_NAME (or WM_NAME) equals `title`. Returns the number of windows asked to close; 0 without an X11
// display (Wayland-only sessions, offscreen).
int CloseX11WindowsByTitle(const QString& title);

}  // namespace k9platform
