/*
 * Pairs each built-in sound's display name with a resource name, and turns rows of that table into
 * SoundItem values, one at a time or as a whole list. The names are marked with QT_TRANSLATE_NOOP
 * in the "sound" context, so translation tools collect them while the table itself keeps the
 * untranslated text.
 */
#include "core/sound/BuiltinSounds.h"

#include <QCoreApplication>

namespace k9 {

// Each row's position is its index for BuiltinSoundItem, so reordering rows changes which sound an
// index selects.
const BuiltinSound kBuiltinSounds[kBuiltinSoundCount] = {
    {QT_TRANSLATE_NOOP("sound", "非诚勿扰"), "DJ_FCWR"}, {QT_TRANSLATE_NOOP("sound", "鄙视"), "DJ_BS"},
    {QT_TRANSLATE_NOOP("sound", "欢呼"), "DJ_HH"},       {QT_TRANSLATE_NOOP("sound", "掌声"), "DJ_ZS"},
    {QT_TRANSLATE_NOOP("sound", "大哄笑"), "DJ_DHX"},    {QT_TRANSLATE_NOOP("sound", "小哄笑"), "DJ_XHX"},
    {QT_TRANSLATE_NOOP("sound", "打耳光"), "DJ_DEG"},    {QT_TRANSLATE_NOOP("sound", "么么哒"), "DJ_QZ"},
    {QT_TRANSLATE_NOOP("sound", "乌鸦"), "DJ_WY"},       {QT_TRANSLATE_NOOP("sound", "点关注"), "DJ_DGZ"},
    {QT_TRANSLATE_NOOP("sound", "欢迎大哥"), "DJ_HYDG"}, {QT_TRANSLATE_NOOP("sound", "来了老弟"), "DJ_LLLD"},
    {QT_TRANSLATE_NOOP("sound", "666"), "DJ_LH"},        {QT_TRANSLATE_NOOP("sound", "贼拉拉"), "DJ_ZLL"},
    {QT_TRANSLATE_NOOP("sound", "打他"), "DJ_DT"},       {QT_TRANSLATE_NOOP("sound", "胜利"), "DJ_SL"},
    {QT_TRANSLATE_NOOP("sound", "打的不错"), "DJ_DDBC"}, {QT_TRANSLATE_NOOP("sound", "救命"), "DJ_JM"},
};

// An index outside 0 to kBuiltinSoundCount-1, such as -1 or kBuiltinSoundCount, yields a
// default-constructed SoundItem instead of reading past the table.
SoundItem BuiltinSoundItem(int index) {
    if (index < 0 || index >= kBuiltinSoundCount) return {};
    const BuiltinSound& row = kBuiltinSounds[index];
    // The stored name stays the table's own: favourites and the file keep it whatever the language.
    return SoundItem::Make(SoundKind::Builtin, QString::fromUtf8(row.name),
                           QString::fromLatin1(row.resource));
}

// Reserves the full count first and appends in table order, so element i of the result equals
// BuiltinSoundItem(i).
std::vector<SoundItem> BuiltinSoundItems() {
    std::vector<SoundItem> items;
    items.reserve(kBuiltinSoundCount);
    for (int i = 0; i < kBuiltinSoundCount; ++i) items.push_back(BuiltinSoundItem(i));
    return items;
}

}  // namespace k9
