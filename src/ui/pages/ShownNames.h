#pragma once
// The names the card and the settings file keep in Chinese (built-in effects and presets, the
// default names of the custom slots, the parameter groups) as the interface's language shows them.
// Only the display changes: the stored names stay what the card and the settings file hold, and a
// name the user gave is shown as typed. UI thread only.

#include <QString>

namespace k9 {

// `stored` translated when it is a built-in or default name, optionally followed by a hotkey in
// parentheses ("自定义1(Ctrl+1)"); any other name unchanged.
QString ShownName(const QString& stored);

// The name of parameter group 0…4 as shown; empty for any other number.
QString ShownGroupName(int group);

}  // namespace k9
