/*
 * Turns the "data" array of each list reply into records. A non-array gives an empty list, and
 * each element gives one record, with empty or zero values for missing members. Text is cut here
 * so records fit their limits. Category names are cut by UTF-8 bytes, and effect names and
 * categories by UTF-16 units after the ampersand escape.
 */
#include "core/cloud/CloudReplies.h"

#include "core/cloud/CloudService.h"

namespace k9::cloud {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string CutUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // Example: with maxBytes 63 and a 3-byte character at bytes 62–64, text[63] is a continuation
    // byte, so end backs off to 62 and the whole character is left out.
    size_t end = maxBytes;
    // Back off continuation bytes (10xxxxxx) so the cut falls before a lead byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

QString EscapeAmpersands(const QString& text, int maxChars) {
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Escaping happens before the length check, so the limit applies to the escaped text; 40
    // ampersands become 80 characters and are cut.
    if (out.size() <= maxChars) return out;
    out.truncate(maxChars);
    // Dropping a trailing high surrogate keeps a character outside the BMP from being split.
    if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
    // An odd run of "&" at the end is half an escape.
    int amps = 0;
    // Example: a cut that leaves "ab&&&" has three trailing "&", so the last one is the first half
    // of an escape and is dropped, giving "ab&&".
    for (int i = int(out.size()) - 1; i >= 0 && out[i] == QLatin1Char('&'); --i) ++amps;
    if (amps % 2 == 1) out.chop(1);
    return out;
}

QString UnescapeAmpersands(const QString& text) {
    QString out = text;
    // The replacement runs left to right, so "&&&&" gives "&&", the exact reverse of the escape.
    out.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return out;
}

std::vector<SoundCategory> ReadSoundCategories(const Json::Value& data) {
    std::vector<SoundCategory> out;
    if (!data.isArray()) return out;
    for (const Json::Value& item : data) {
        SoundCategory c;
        c.id = JsonInt(item, "id");
        // The name stays UTF-8 bytes here; the list worker converts it to a QString when it adds
        // the category.
        c.name = CutUtf8(JsonString(item, "categoryName"), SoundCategory::kMaxCategoryBytes);
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<SoundItem> ReadCategorySounds(const Json::Value& data) {
    std::vector<SoundItem> out;
    if (!data.isArray()) return out;
    for (const Json::Value& item : data) {
        SoundItem s = SoundItem::Make(SoundKind::Cloud, FromUtf8(JsonString(item, "name")),
                                      FromUtf8(JsonString(item, "url")));
        s.cloudId = JsonInt(item, "id");
        s.downloadState = 0;
        out.push_back(s);
    }
    return out;
}

std::vector<CloudEffectRecord> ReadEffectList(const Json::Value& data) {
    std::vector<CloudEffectRecord> out;
    if (!data.isArray()) return out;
    for (const Json::Value& item : data) {
        CloudEffectRecord r;
        r.SetCategory(EscapeAmpersands(FromUtf8(JsonString(item, "categoryName"))));
        r.SetName(EscapeAmpersands(FromUtf8(JsonString(item, "soundName"))));
        r.SetLocation(FromUtf8(JsonString(item, "url")));
        r.downloaded = 0;
        out.push_back(r);
    }
    return out;
}

}  // namespace k9::cloud
