/*
 * Maps stored names to display text. A name is translated in the "builtinNames" context only when
 * it exactly matches an entry of the fixed list, either on its own or as the part before a
 * trailing parenthesised hotkey. Any other name, including one that merely contains a built-in
 * name, is returned unchanged. The QT_TRANSLATE_NOOP entries only mark the strings for extraction;
 * the lookup happens at run time through QCoreApplication::translate.
 */
#include "ui/pages/ShownNames.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <iterator>

#include "core/model/ParamTable.h"

namespace k9 {
namespace {

// Must equal the context used in every QT_TRANSLATE_NOOP below, or the extracted translations are
// never found.
constexpr const char* kContext = "builtinNames";

// Every name the card's firmware, the built-in tables and the settings file's defaults use.
constexpr const char* kNames[] = {
    // the card's effects and the default names of the custom slots
    QT_TRANSLATE_NOOP("builtinNames", "聊天"),
    QT_TRANSLATE_NOOP("builtinNames", "K歌"),
    QT_TRANSLATE_NOOP("builtinNames", "喊麦"),
    QT_TRANSLATE_NOOP("builtinNames", "男变女"),
    QT_TRANSLATE_NOOP("builtinNames", "女变男"),
    QT_TRANSLATE_NOOP("builtinNames", "电话音"),
    QT_TRANSLATE_NOOP("builtinNames", "娃娃音"),
    QT_TRANSLATE_NOOP("builtinNames", "电音"),
    QT_TRANSLATE_NOOP("builtinNames", "听湿录干"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义1"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义2"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义3"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义4"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义5"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义6"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义7"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义8"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义9"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义10"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义11"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义12"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义13"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义14"),
    QT_TRANSLATE_NOOP("builtinNames", "自定义15"),
    // built-in presets
    QT_TRANSLATE_NOOP("builtinNames", "恢复默认"),
    QT_TRANSLATE_NOOP("builtinNames", "明亮"),
    QT_TRANSLATE_NOOP("builtinNames", "磁性"),
    QT_TRANSLATE_NOOP("builtinNames", "温暖"),
    QT_TRANSLATE_NOOP("builtinNames", "大众"),
    QT_TRANSLATE_NOOP("builtinNames", "动圈麦"),
    QT_TRANSLATE_NOOP("builtinNames", "动圈麦2"),
    QT_TRANSLATE_NOOP("builtinNames", "专业歌手"),
    QT_TRANSLATE_NOOP("builtinNames", "业余歌手"),
    QT_TRANSLATE_NOOP("builtinNames", "现场表演"),
    QT_TRANSLATE_NOOP("builtinNames", "说唱表演"),
    QT_TRANSLATE_NOOP("builtinNames", "歌手1"),
    QT_TRANSLATE_NOOP("builtinNames", "歌手2"),
    QT_TRANSLATE_NOOP("builtinNames", "歌手3"),
    QT_TRANSLATE_NOOP("builtinNames", "魔兽音"),
    QT_TRANSLATE_NOOP("builtinNames", "回荡"),
    // parameter groups
    QT_TRANSLATE_NOOP("builtinNames", "调音台"),
    QT_TRANSLATE_NOOP("builtinNames", "均衡"),
    QT_TRANSLATE_NOOP("builtinNames", "混响"),
    QT_TRANSLATE_NOOP("builtinNames", "变声"),
};

// A linear scan over the list, comparing each entry after conversion from UTF-8. Only an exact,
// case-sensitive match counts.
bool IsBuiltIn(const QString& name) {
    for (const char* n : kNames) {
        if (name == QString::fromUtf8(n)) return true;
    }
    return false;
}

QString Translate(const QString& name) {
    // The key passed to translate is the UTF-8 form of the name, matching the marked literals.
    // With no translation loaded, the name itself comes back.
    return QCoreApplication::translate(kContext, name.toUtf8().constData());
}

}  // namespace

QString ShownName(const QString& stored) {
    if (IsBuiltIn(stored)) return Translate(stored);
    // A hotkey shown after the name: "name(keys)".
    static const QRegularExpression withHotkey(QStringLiteral("^(.+)(\\([^()]*\\))$"));
    const QRegularExpressionMatch m = withHotkey.match(stored);
    // Only the name part is translated and the hotkey suffix is appended as is. If the name part
    // is not built-in, the whole string is returned untouched.
    if (m.hasMatch() && IsBuiltIn(m.captured(1))) return Translate(m.captured(1)) + m.captured(2);
    return stored;
}

QString ShownGroupName(int group) {
    // A group outside 0…kGroupCount-1 yields an empty string without indexing the table.
    if (group < 0 || group >= kGroupCount) return QString();
    // Group names are read from GroupTable as UTF-8 and take the same path as stored names.
    return ShownName(QString::fromUtf8(GroupTable()[size_t(group)].name));
}

}  // namespace k9
