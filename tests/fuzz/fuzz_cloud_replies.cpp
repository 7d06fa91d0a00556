// Fuzz target: the cloud service's replies. The input goes through the common reply rules and then
// through the reading of each endpoint's "data" (effect list, sound categories, sounds of a
// category, firmware check), and each name is made safe as a file name.
#include <QString>

#include <cstddef>
#include <cstdint>

#include "core/cloud/CloudService.h"

namespace {

void ReadList(const Json::Value& data) {
    if (!data.isArray()) return;
    for (const Json::Value& item : data) {
        k9::cloud::SafeFileName(QString::fromStdString(k9::cloud::JsonString(item, "categoryName")));
        k9::cloud::SafeFileName(QString::fromStdString(k9::cloud::JsonString(item, "soundName")));
        k9::cloud::SafeFileName(QString::fromStdString(k9::cloud::JsonString(item, "name")));
        k9::cloud::IsWebUrl(k9::cloud::JsonString(item, "url"));
        k9::cloud::JsonInt(item, "id");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const k9::cloud::Reply reply =
        k9::cloud::ParseReply(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (reply.status != k9::cloud::Reply::kOk) return 0;
    ReadList(reply.data);
    const k9::cloud::FirmwareInfo info = k9::cloud::ReadFirmwareInfo(reply.data);
    k9::cloud::IsWebUrl(info.url);
    return 0;
}
