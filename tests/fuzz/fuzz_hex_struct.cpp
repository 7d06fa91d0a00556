// Structures stored as hex text in the settings file, and the records decoded from them: the
// decoder must refuse what it cannot read without touching the output, and whatever it accepts
// must encode back to the same text.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/ProfileFile.h"
#include "core/model/CloudEffectRecord.h"
#include "core/model/EffectRecord.h"
#include "core/model/PresetRecord.h"

namespace {

template <class R>
void DecodeRecord(const uint8_t* data, size_t size) {
    if (auto record = R::FromBytes(data, size)) {
        // An accepted record survives a write and a read unchanged.
        const auto bytes = record->ToBytes();
        auto again = R::FromBytes(bytes.data(), bytes.size());
        if (!again || again->ToBytes() != bytes) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First two bytes: the structure size asked for (the records' sizes are the interesting ones).
    const size_t want = (size_t(data[0]) | size_t(data[1]) << 8) % 2048;
    data += 2;
    size -= 2;

    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<uint8_t> out(want + 1, 0xA5);
    if (k9::ProfileFile::DecodeStruct(text, out.data(), want)) {
        if (out[want] != 0xA5) std::abort();  // wrote past the structure
        // Accepted text is the encoding of what it decoded to (hex digits compare case-insensitively).
        if (k9::ProfileFile::EncodeStruct(out.data(), want).compare(text, Qt::CaseInsensitive) != 0)
            std::abort();
    } else {
        for (uint8_t b : out)
            if (b != 0xA5) std::abort();  // a refused structure leaves the data untouched
    }

    DecodeRecord<k9::EffectRecord>(data, size);
    DecodeRecord<k9::PresetRecord>(data, size);
    DecodeRecord<k9::CloudEffectRecord>(data, size);
    // Records are fixed-size; give each its own size from the input so the field checks run.
    if (size >= k9::CloudEffectRecord::kSize)
        DecodeRecord<k9::CloudEffectRecord>(data, k9::CloudEffectRecord::kSize);
    if (size >= k9::PresetRecord::kSize) DecodeRecord<k9::PresetRecord>(data, k9::PresetRecord::kSize);
    if (size >= k9::EffectRecord::kSize) DecodeRecord<k9::EffectRecord>(data, k9::EffectRecord::kSize);
    return 0;
}
