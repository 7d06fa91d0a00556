// Fuzz target: the sounds of one category ("/api/live/findByCategory.json"). Every sound is a
// cloud item whose download file stays inside the CloudSound folder.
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
    static const QString folder = QStringLiteral("/data/CloudSound/");
    for (const k9::SoundItem& s : k9::cloud::ReadCategorySounds(reply.data)) {
        if (s.kind != k9::SoundKind::Cloud || s.Name().size() > k9::SoundItem::kMaxNameChars)
            __builtin_trap();
        const QString path = k9::cloud::CloudSoundFilePath(QStringLiteral("/data"), s, nullptr);
        if (!QDir::cleanPath(path).startsWith(folder) || path.count(QLatin1Char('/')) != 3) __builtin_trap();
    }
    return 0;
}
