#pragma once
// The global hotkeys this desktop offers: X11 key grabs on an X session, the desktop portal's
// GlobalShortcuts on Wayland when the portal has it, else none (null). UI thread only; call after
// the QGuiApplication exists.

#include <memory>

#include "core/hotkey/IGlobalHotkeys.h"

namespace k9platform {

std::unique_ptr<k9::IGlobalHotkeys> CreateGlobalHotkeys();

}  // namespace k9platform
