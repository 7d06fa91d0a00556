#pragma once
// The about box shared by the tray menu and the main menu: logo, product title, version and years
// on a 320 × 150 self-closing popup. Each call opens a new, modeless one. UI thread only.

namespace k9 {

class SDlgInactiveClose;

// Builds, centres and shows a new about box; it deletes itself when closed.
SDlgInactiveClose* ShowAbout();

}  // namespace k9
