/*
 * Builds the advice shown when a card's hidraw node is denied. UdevRuleCommand picks one of three
 * shell commands: apply only, when the rule file already sits in a system rules folder; install
 * the rule file found beside the program or in the source tree; or, when none is found, write the
 * embedded rule text with sudo tee. CardAccessMessage wraps the denied /dev names and that command
 * in one translatable message.
 */
#include "platform/CardAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/device/IDeviceSource.h"

namespace k9 {

namespace {

constexpr const char* kRuleName = "70-k9max.rules";

// Single-quoted for sh when needed, so a path with spaces or quotes stays one word.
QString ShellQuote(const QString& word) {
    // A word is left bare only when it is non-empty and made only of ASCII letters, digits and
    // _./+-=:, characters; an empty word becomes '' and a word such as it's becomes 'it'\''s'.
    bool plain = !word.isEmpty();
    for (QChar c : word) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !QStringLiteral("_./+-=:,").contains(c))
            plain = false;
    }
    if (plain) return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

const char* const kApply =
    "udevadm control --reload-rules && udevadm trigger --subsystem-match=hidraw --action=add";
// The rule itself, for a program that runs without its rule file at hand.
const char* const kRuleText =
    "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"2b53\", ATTRS{idProduct}==\"0085\", TAG+=\"uaccess\"";

}  // namespace

QString UdevRuleCommand() {
    const QString rule = QString::fromLatin1(kRuleName);
    for (const char* dir : {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
        // kApply holds no single quote, so wrapping it in '...' here needs no escaping.
        if (QFileInfo::exists(QString::fromLatin1(dir) + QLatin1Char('/') + rule))
            return QStringLiteral("sudo sh -c '%1'").arg(QString::fromLatin1(kApply));
    }
    // Beside the program: <prefix>/bin → <prefix>/lib/udev/rules.d; from a build tree, the sources.
    const QString appDir = QCoreApplication::applicationDirPath();
    // cleanPath below folds the bin/.. step, so a program in /usr/bin yields
    // /usr/lib/udev/rules.d/ followed by the rule name.
    QStringList candidates{appDir + QStringLiteral("/../lib/udev/rules.d/") + rule};
#ifdef K9_SOURCE_DIR
    candidates << QStringLiteral(K9_SOURCE_DIR "/packaging/") + rule;
#endif
    QString found;
    for (const QString& c : candidates) {
        if (QFileInfo::exists(c)) {
            found = QDir::cleanPath(QFileInfo(c).absoluteFilePath());
            break;
        }
    }
    if (found.isEmpty()) {
        return QStringLiteral("echo %1 | sudo tee /etc/udev/rules.d/%2 >/dev/null && sudo sh -c '%3'")
            .arg(ShellQuote(QString::fromLatin1(kRuleText)), rule, QString::fromLatin1(kApply));
    }
    const QString script = QStringLiteral("install -m 0644 %1 /etc/udev/rules.d/%2 && %3")
                               .arg(ShellQuote(found), rule, QString::fromLatin1(kApply));
    // The script is quoted twice, the found path inside it and then the whole script for sh -c, so
    // a path with spaces or quotes survives both shells.
    return QStringLiteral("sudo sh -c %1").arg(ShellQuote(script));
}

QString CardAccessMessage(const QStringList& deniedNodes) {
    if (deniedNodes.isEmpty()) return {};
    return QCoreApplication::translate("CardAccess",
                                       "K9 Max 已连接，但当前用户没有权限打开它的设备节点 (%1)。\n"
                                       "The K9 Max is plugged in, but you are not allowed to open its "
                                       "device node. Install the access rule with this command, then "
                                       "try again:\n%2")
        .arg(deniedNodes.join(QStringLiteral(", ")), UdevRuleCommand());
}

QString CardAccessMessage(const IDeviceSource& source) { return CardAccessMessage(source.DeniedNodes()); }

}  // namespace k9
