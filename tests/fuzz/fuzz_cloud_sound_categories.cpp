// Fuzz target: the cloud sound category reply ("/api/live/getSpecialEffectCategory.json"). A kept
// name is at most 63 bytes.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/cloud/CloudReplies.h"
#include "core/cloud/CloudService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const k9::cloud::Reply reply =
        k9::cloud::ParseReply(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (reply.status != k9::cloud::Reply::kOk) return 0;
    for (const k9::cloud::SoundCategory& c : k9::cloud::ReadSoundCategories(reply.data)) {
        if (c.name.size() > k9::cloud::SoundCategory::kMaxCategoryBytes) __builtin_trap();
        QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size()));
    }
    return 0;
}
