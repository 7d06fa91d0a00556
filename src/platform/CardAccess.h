#pragma once
// What to tell a user whose card is plugged in but whose hidraw node they may not open: the
// access rule (packaging/70-k9max.rules) is not installed or not applied yet. The panel and k9ctl
// show the same words and the one command line that puts the rule in place.

#include <QString>
#include <QStringList>

namespace k9 {

class IDeviceSource;

// The shell command that installs the rule found beside the program (installed tree, or the
// source tree when run from a build) into /etc/udev/rules.d and applies it to the plugged card;
// when the rule is already installed in a system rules folder, the command only applies it.
QString UdevRuleCommand();
// The plain-words message for the denied nodes (empty when `deniedNodes` is empty).
QString CardAccessMessage(const QStringList& deniedNodes);
// The message for the source's last enumeration, or empty when nothing was denied.
QString CardAccessMessage(const IDeviceSource& source);

}  // namespace k9
