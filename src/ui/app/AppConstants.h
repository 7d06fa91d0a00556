#pragma once
// Names and numbers the program shares with its installer, its updater, the sibling firmware tool
// and other instances of itself. They must not change.

namespace k9 {

// Held for the life of the first process; a later start finds it taken and activates the first.
inline constexpr const char* kFirstInstanceGuid = "{98B8A6B3-25AA-4AD6-A8DA-B49F3D5E50B7}";
// Taken after the first guard and let go when the entry point returns.
inline constexpr const char* kSecondInstanceGuid = "{4EAB8166-D7D4-4B1D-A60A-180BF4C20BAC}";
// The program's window class; also handed to the updater so it can find our windows.
inline constexpr const char* kHostWindowClass = "{968AF726-BF8B-4A77-A4B7-75BFD2D336BD}";
inline constexpr const char* kHideWindowTitle = "NVMainHideWindow";
// The sibling firmware tool, closed at start so the two never talk to the card at once.
inline constexpr const char* kFirmwareToolClass = "{41F01DD1-F860-4C7D-AFB8-D3EE467402C7}";
inline constexpr const char* kFirmwareToolTitle = "Ostrel固件升级";
inline constexpr const char* kUpgradeFirmwareSwitch = "-bUpgradeFirmware";

// The card.
inline constexpr unsigned short kCardVendorId = 0x2B53;
inline constexpr unsigned short kCardProductId = 0x0085;

// Window switcher: the one switchable window and the delay of a pending switch.
inline constexpr int kMainSwitchId = 0;
inline constexpr int kSwitchTimerMs = 300;
// Main window: how long it stays on top after it is created, and its fixed size.
inline constexpr int kTopmostMs = 500;
inline constexpr int kMainWndWidth = 974;
inline constexpr int kMainWndHeight = 662;
// A removed card is given this long to settle before the workspace is told.
inline constexpr int kRemovalSettleMs = 200;

}  // namespace k9
