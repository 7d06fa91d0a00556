#pragma once
// Whether an X11 screen has a compositing manager: without one, a window's transparent pixels show
// as black, so windows with rounded corners draw square ones instead.
// Any thread; opens its own short-lived display connection.

namespace k9platform {

// True when the DISPLAY's default screen has an owner of the _NET_WM_CM_S<n> selection. False
// without a display or when the connection fails.
bool X11HasCompositor();

}  // namespace k9platform
