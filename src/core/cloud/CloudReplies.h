#pragma once
// Reading the "data" of the cloud service's list replies into the program's records. Missing or
// mistyped members read as empty values; nothing here touches the file system. Any thread.

#include <json/value.h>

#include <QString>
#include <string>
#include <vector>

#include "core/model/CloudEffectRecord.h"
#include "core/sound/SoundItem.h"

namespace k9::cloud {

// One sound category: its name (UTF-8, at most kMaxCategoryBytes bytes) and id.
struct SoundCategory {
    static constexpr size_t kMaxCategoryBytes = 63;
    std::string name;
    int id = 0;
};

// The categories of "/api/live/getSpecialEffectCategory.json", in order.
std::vector<SoundCategory> ReadSoundCategories(const Json::Value& data);

// The sounds of "/api/live/findByCategory.json": items of kind Cloud, the name cut to 8
// characters, the path = the URL, the cloud id kept as 32 bits, download state 0.
std::vector<SoundItem> ReadCategorySounds(const Json::Value& data);

// The effects of "/api/effect_sound/getSoundByCategory.json": name and category with "&" doubled
// and cut to 63 characters, location = the URL, downloaded 0.
std::vector<CloudEffectRecord> ReadEffectList(const Json::Value& data);

// At most `maxBytes` bytes of UTF-8 text, never cutting a character in two.
std::string CutUtf8(const std::string& text, size_t maxBytes);

// "&" doubled (the UI's escape for a literal ampersand), then cut to `maxChars` UTF-16 units
// without leaving half a surrogate pair or half an escape.
QString EscapeAmpersands(const QString& text, int maxChars = 63);
// The reverse, for showing a record's text.
QString UnescapeAmpersands(const QString& text);

}  // namespace k9::cloud
