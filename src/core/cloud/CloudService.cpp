/*
 * Holds the process-wide base address behind a mutex. LoadBaseUrl loads it from the settings, and
 * workers read it through BaseUrl and EndpointUrl. ParseReply applies the common reply rules,
 * turning a fetch result into a Reply status. Callers then read "data" with the lenient JsonString
 * and JsonInt helpers. SafeFileName is the first stage of turning service names into file names.
 */
#include "core/cloud/CloudService.h"

#include <json/reader.h>

#include <exception>
#include <memory>
#include <mutex>

#include "core/base/Log.h"
#include "core/base/ProfileFile.h"

namespace k9::cloud {

namespace {

std::mutex g_baseMutex;
QString g_baseUrl = QString::fromLatin1(kDefaultBaseUrl);

}  // namespace

bool IsWebUrl(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    size_t hostStart = 0;
    if (lower.rfind("http://", 0) == 0) {
        hostStart = 7;
    } else if (lower.rfind("https://", 0) == 0) {
        hostStart = 8;
    } else {
        return false;
    }
    if (url.size() <= hostStart || url[hostStart] == '/') return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) return false;  // no spaces or control characters in a URL
    }
    return true;
}

QString LoadBaseUrl(const ProfileFile& settings) {
    QString url = settings
                      .GetString(QStringLiteral("Cloud"), QStringLiteral("BaseUrl"),
                                 QString::fromLatin1(kDefaultBaseUrl), 1024)
                      .trimmed();
    if (!IsWebUrl(url.toStdString())) {
        K9_FAIL("the cloud address is not an http(s) address; using %s", kDefaultBaseUrl);
        url = QString::fromLatin1(kDefaultBaseUrl);
    }
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    SetBaseUrl(url);
    return url;
}

void SetBaseUrl(const QString& url) {
    std::lock_guard<std::mutex> lock(g_baseMutex);
    g_baseUrl = url;
}

QString BaseUrl() {
    std::lock_guard<std::mutex> lock(g_baseMutex);
    // The value is returned as a copy taken under the lock, so a concurrent SetBaseUrl cannot
    // change it mid-read.
    return g_baseUrl;
}

std::string EndpointUrl(const char* path) { return BaseUrl().toStdString() + path; }

Reply ParseReply(const char* buffer, int length) {
    Reply reply;
    // Status stays kFetchFailed for HttpPost's failure results (0 or -1) and for a null buffer.
    if (length <= 0 || !buffer) return reply;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["stackLimit"] = 200;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(buffer, buffer + length, &root, &errors);
    } catch (const std::exception&) {
        // The reader throws instead of failing when a reply nests deeper than the stack limit.
        parsed = false;
    }
    // A reply whose top level is valid JSON but not an object, such as an array or a number, is
    // also treated as not JSON.
    if (!parsed || !root.isObject()) {
        reply.status = Reply::kNotJson;
        return reply;
    }
    const std::string message = JsonString(root, "message");
    // A missing or non-string "message" reads as empty, so the reply is refused with empty text.
    if (QString::fromStdString(message).compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0) {
        reply.status = Reply::kRefused;
        reply.message = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        return reply;
    }
    reply.status = Reply::kOk;
    // "data" may be any JSON type, or null when absent; each reader checks for the type it needs.
    reply.data = root.get("data", Json::Value());
    return reply;
}

std::string JsonString(const Json::Value& object, const char* name) {
    if (!object.isObject()) return {};
    // On a const object, operator[] returns a null value for a missing member instead of adding
    // one.
    const Json::Value& v = object[name];
    return v.isString() ? v.asString() : std::string();
}

int JsonInt(const Json::Value& object, const char* name) {
    if (!object.isObject()) return 0;
    const Json::Value& v = object[name];
    if (v.isInt()) return v.asInt();
    // Wider values are kept as a 32-bit int, as the service's clients always did.
    if (v.isInt64()) return static_cast<int>(v.asInt64());
    if (v.isUInt64()) return static_cast<int>(v.asUInt64());
    return 0;
}

// JsonInt and JsonString give 0 and empty when data is not an object, so a reply without "data"
// yields version 0 and no URL.
FirmwareInfo ReadFirmwareInfo(const Json::Value& data) {
    FirmwareInfo info;
    info.currentVer = JsonInt(data, "currentVer");
    info.url = JsonString(data, "url");
    return info;
}

QString SafeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool bad = u < 0x20 || u == '/' || u == '\\' || u == ':' || u == '*' || u == '?' || u == '"' ||
                         u == '<' || u == '>' || u == '|' || u == 0x7F;
        out += bad ? QLatin1Char('_') : c;
    }
    // This runs after separators were replaced, so "../x" first becomes ".._x" and then "___x".
    out.replace(QStringLiteral(".."), QStringLiteral("__"));
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' '))) out.remove(0, 1);
    // The cut to 120 comes before the trim, so spaces exposed by the cut also go, and the result
    // may be shorter than 120.
    out = out.left(120).trimmed();
    if (out.isEmpty()) out = QStringLiteral("unnamed");
    return out;
}

}  // namespace k9::cloud
