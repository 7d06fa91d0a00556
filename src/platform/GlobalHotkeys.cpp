#include "platform/GlobalHotkeys.h"

#include <QGuiApplication>

#include "core/base/Log.h"
#include "platform/PortalGlobalHotkeys.h"
#include "platform/X11GlobalHotkeys.h"

namespace k9platform {

std::unique_ptr<k9::IGlobalHotkeys> CreateGlobalHotkeys() {
    const QString platform = QGuiApplication::platformName();
    // Key grabs through XWayland only see keys typed into X windows, so a Wayland session uses the
    // portal even when an X display is there.
    const bool wayland =
        platform == QLatin1String("wayland") ||
        (platform != QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (!wayland) {
        if (auto x11 = CX11GlobalHotkeys::Create()) {
            K9_TRACE("global hotkeys: X11 key grabs%s", x11->UsesQtConnection() ? "" : " (own connection)");
            return x11;
        }
    }
    if (auto portal = CPortalGlobalHotkeys::Create()) {
        K9_TRACE("global hotkeys: desktop portal");
        return portal;
    }
    K9_TRACE("global hotkeys: none on this desktop");
    return nullptr;
}

}  // namespace k9platform
