#pragma once
// The maker's cloud service: its base address, the endpoint paths and the common reply rules.
//
// The base address comes from the setting "Cloud"/"BaseUrl" (an http or https address ending in
// the service's path prefix); anything else falls back to the loopback default. It is held
// process-wide so workers can read it; Get/Set are safe from any thread.

#include <json/value.h>

#include <QString>
#include <string>

namespace k9 {

class ProfileFile;

namespace cloud {

inline constexpr const char* kDefaultBaseUrl = "http://127.0.0.1:8930/tuning";
inline constexpr const char* kEffectListPath = "/api/effect_sound/getSoundByCategory.json";
inline constexpr const char* kEffectListBody = "genreId=19&pageNumber=1&categoryId=-1&pageSize=10000";
inline constexpr const char* kCategoriesPath = "/api/live/getSpecialEffectCategory.json";
inline constexpr const char* kSoundsPath = "/api/live/findByCategory.json";
inline constexpr const char* kUpgradePath = "/api/effect_sound/checkAppUpgrade.json";
inline constexpr const char* kUpgradeBody = "appVer=1&appType=22";

// Reply buffer sizes of the callers.
inline constexpr int kListBufferSize = 102400;
inline constexpr int kUpgradeBufferSize = 1024;

// True for an absolute http:// or https:// address with a host.
bool IsWebUrl(const std::string& url);

// Reads "Cloud"/"BaseUrl" (refusing anything but an http(s) address) and makes it the current
// base address; returns it.
QString LoadBaseUrl(const ProfileFile& settings);
void SetBaseUrl(const QString& url);
QString BaseUrl();
// The base address followed by the endpoint path, UTF-8.
std::string EndpointUrl(const char* path);

// The outcome of the common reply handling.
struct Reply {
    enum Status { kOk, kFetchFailed, kNotJson, kRefused };
    Status status = kFetchFailed;
    QString message;  // the service's own text when refused
    Json::Value data;
};

// `length` is HttpPost's result (0 or -1: the fetch failed). JSON comments are allowed; "message"
// equal to "ok" ignoring case is success.
Reply ParseReply(const char* buffer, int length);

// "data" of the upgrade check.
struct FirmwareInfo {
    int currentVer = 0;
    std::string url;
};
FirmwareInfo ReadFirmwareInfo(const Json::Value& data);

// Member access that reads a missing or mistyped member as an empty value.
std::string JsonString(const Json::Value& object, const char* name);
int JsonInt(const Json::Value& object, const char* name);

// A name from the service made safe to use as one file name inside a folder: separators, "..",
// control characters and characters other systems refuse are replaced by "_", leading dots are
// dropped, and the result is at most 120 characters. Empty input (or one that becomes empty)
// gives "unnamed".
QString SafeFileName(const QString& name);

}  // namespace cloud
}  // namespace k9
