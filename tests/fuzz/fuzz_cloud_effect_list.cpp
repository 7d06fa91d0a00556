// Fuzz target: the cloud effect list reply ("/api/effect_sound/getSoundByCategory.json"). Each
// record it gives must fit its fields, and its local path must stay inside the CloudEff folder.
#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/cloud/CloudFiles.h"
#include "core/cloud/CloudReplies.h"
#include "core/cloud/CloudService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const k9::cloud::Reply reply =
        k9::cloud::ParseReply(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (reply.status != k9::cloud::Reply::kOk) return 0;
    static const QString folder = QStringLiteral("/data/CloudEff/");
    for (const k9::CloudEffectRecord& r : k9::cloud::ReadEffectList(reply.data)) {
        const QString path =
            k9::cloud::CloudEffectLocalPath(QStringLiteral("/data"), r.Category(), r.Location());
        if (!QDir::cleanPath(path).startsWith(folder) || path.count(QLatin1Char('/')) != 4) __builtin_trap();
        if (r.Name().size() > 63 || r.Category().size() > 63 || r.downloaded != 0) __builtin_trap();
        k9::cloud::UnescapeAmpersands(r.Name());
    }
    return 0;
}
