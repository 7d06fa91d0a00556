/*
 * Parses an effect file image into its header, three raw blocks and parameter records, maps those
 * records to raw card values, and lays the blocks out as command frames for one load.
 * ParseEffectFile reads the 40-byte header, checks the version and record sizes and that every
 * block fits, then copies the blocks in file order. BuildEffectFileFrames works out how many
 * records fit in a frame and emits one header frame, then the block 2, block 1 and block 3 frames,
 * each numbered from 0. Block 3 records whose fields 1 to 5 are not all non-zero are dropped, both
 * in the size check and when sending.
 */
#include "core/model/EffectFile.h"

#include <QFile>
#include <algorithm>
#include <cmath>

#include "core/model/LeBytes.h"

namespace k9 {

namespace {

constexpr uint32_t kBlock1RecordSize = 8;
constexpr uint32_t kBlock2RecordSize = 8;
constexpr uint32_t kBlock3RecordSize = 24;
constexpr uint32_t kMinParamRecordSize = 16;
constexpr uint32_t kMaxParamRecordSize = 24;
// The header announces block 3 in 16 bits.
constexpr uint32_t kMaxBlock3Bytes = 0xFFFF;

// Big-endian writers for frame fields; bits above the field's width are dropped.
void PutBe16(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 8);
    at[1] = uint8_t(v);
}

void PutBe24(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 16);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v);
}

// A block 3 record is sent only when its fields f1…f5 are all non-zero (f0 may be 0).
bool KeepBlock3Record(const uint8_t* record) {
    // A record is six little-endian 32-bit words; word 0 is not checked.
    for (int f = 1; f < 6; ++f) {
        if (le::Get32(record + 4 * f) == 0) return false;
    }
    return true;
}

std::vector<const uint8_t*> KeptBlock3Records(const QByteArray& block3) {
    std::vector<const uint8_t*> kept;
    const auto* data = reinterpret_cast<const uint8_t*>(block3.constData());
    // A partial trailing record, when the block size is not a multiple of 24, is ignored.
    const size_t count = size_t(block3.size()) / kBlock3RecordSize;
    for (size_t i = 0; i < count; ++i) {
        if (KeepBlock3Record(data + i * kBlock3RecordSize)) kept.push_back(data + i * kBlock3RecordSize);
    }
    return kept;
}

bool Fail(QString* error, const QString& message) {
    if (error != nullptr) *error = message;
    return false;
}

EffectFileHeader ReadHeader(const uint8_t* at) {
    EffectFileHeader h;
    // Ten consecutive little-endian 32-bit fields, in this order, fill the 40 header bytes; the
    // two record limits keep their defaults.
    uint32_t* fields[] = {&h.version,          &h.reserved,         &h.paramRecordSize,  &h.paramBlockSize,
                          &h.block1RecordSize, &h.block2RecordSize, &h.block3RecordSize, &h.block1Size,
                          &h.block2Size,       &h.block3Size};
    for (uint32_t* field : fields) {
        *field = le::Get32(at);
        at += 4;
    }
    return h;
}

// Ceiling division: 10 records at 7 per frame give 2 frames, and 0 records give 0 frames.
size_t FramesFor(size_t records, size_t perFrame) { return (records + perFrame - 1) / perFrame; }

// Record sizes as this loader knows them, and blocks that lie inside the image.
bool CheckHeader(const EffectFileHeader& h, qsizetype imageSize, QString* error) {
    if (h.version != kEffectFileVersion) {
        return Fail(error, QStringLiteral("unsupported effect file version %1").arg(h.version));
    }
    // Parameter records may be padded up to 24 bytes, but each block record size must match
    // exactly what the frame builders copy.
    if (h.paramRecordSize < kMinParamRecordSize || h.paramRecordSize > kMaxParamRecordSize ||
        h.block1RecordSize != kBlock1RecordSize || h.block2RecordSize != kBlock2RecordSize ||
        h.block3RecordSize != kBlock3RecordSize) {
        return Fail(error, QStringLiteral("refused record sizes %1/%2/%3/%4")
                               .arg(h.paramRecordSize)
                               .arg(h.block1RecordSize)
                               .arg(h.block2RecordSize)
                               .arg(h.block3RecordSize));
    }
    // 64-bit sum: four 32-bit sizes cannot wrap it.
    const uint64_t needed =
        uint64_t(kEffectFileHeaderSize) + h.block1Size + h.block2Size + h.block3Size + h.paramBlockSize;
    // Bytes past the parameter block pass this check and are ignored.
    if (needed > uint64_t(imageSize)) {
        return Fail(error, QStringLiteral("effect file truncated: %1 bytes announced, %2 present")
                               .arg(needed)
                               .arg(imageSize));
    }
    return true;
}

// Copies blocks 1, 2 and 3 of a checked image; returns where the parameter block starts.
qsizetype ReadBlocks(const QByteArray& image, const EffectFileHeader& h, EffectFileData* file) {
    qsizetype at = kEffectFileHeaderSize;
    // The check above keeps every one of these ranges inside the image.
    file->block1 = image.mid(at, qsizetype(h.block1Size));
    at += qsizetype(h.block1Size);
    file->block2 = image.mid(at, qsizetype(h.block2Size));
    at += qsizetype(h.block2Size);
    file->block3 = image.mid(at, qsizetype(h.block3Size));
    at += qsizetype(h.block3Size);
    return at;
}

std::vector<EffectParamRecord> ReadParamRecords(const uint8_t* block, const EffectFileHeader& h) {
    std::vector<EffectParamRecord> params;
    // The record size is at least 16 after CheckHeader, so this never divides by zero; a partial
    // trailing record is dropped, and only the first 16 bytes of each record are read.
    const uint32_t n = h.paramBlockSize / h.paramRecordSize;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = block + qsizetype(i) * h.paramRecordSize;
        params.push_back({le::GetS32(r), le::GetS32(r + 4), le::GetS32(r + 8), le::GetFloat(r + 12)});
    }
    return params;
}

// How one load divides the blocks into frames: records per frame, records sent, frames.
struct LoadLayout {
    struct Block {
        size_t records = 0;
        size_t frames = 0;
    };
    size_t perFrame12 = 0;  // records of block 1 or 2 in one frame
    size_t perFrame3 = 0;
    Block block1, block2, block3;
    std::vector<const uint8_t*> kept3;  // the block 3 records that are sent
};

LoadLayout PlanLoad(const EffectFileData& file, int frameLength) {
    LoadLayout l;
    // The frame length less 5 bytes is shared out among records; with a 64-byte frame, 59 bytes
    // hold 7 records of 8 bytes or 2 of 24.
    l.perFrame12 = size_t(frameLength - 5) / 8;
    l.perFrame3 = size_t(frameLength - 5) / kBlock3RecordSize;
    // Only whole 8-byte records count, and never more than the header's limit.
    l.block1.records = std::min<size_t>(size_t(file.block1.size()) / 8, file.header.maxBlock1Records);
    l.block2.records = std::min<size_t>(size_t(file.block2.size()) / 8, file.header.maxBlock2Records);
    l.kept3 = KeptBlock3Records(file.block3);
    l.block3.records = l.kept3.size();
    l.block1.frames = FramesFor(l.block1.records, l.perFrame12);
    l.block2.frames = FramesFor(l.block2.records, l.perFrame12);
    l.block3.frames = FramesFor(l.block3.records, l.perFrame3);
    return l;
}

Frame LoadHeaderFrame(const LoadLayout& l, int target) {
    Frame header{};
    header[0] = CMD_EFFECT_FILE_HEADER;
    // The header frame carries frame counts in big-endian, and record amounts as byte counts
    // (records × record size).
    PutBe16(&header[4], uint32_t(target));
    PutBe16(&header[6], uint32_t(l.block2.frames));
    PutBe24(&header[8], uint32_t(l.block2.records * 8));
    PutBe16(&header[11], uint32_t(l.block1.frames));
    PutBe16(&header[13], uint32_t(l.block1.records * 8));
    PutBe16(&header[17], uint32_t(l.block3.frames));
    PutBe16(&header[19], uint32_t(l.block3.records * kBlock3RecordSize));
    return header;
}

// Block 2 records r0…r7 go out as r0 r1 r2 r7 r5 r6 r3 r4; block 1 records as r0 r1 0 0 r4…r7.
void AppendRecordFrames(FrameList& frames, uint8_t cmd, const QByteArray& block, const LoadLayout::Block& b,
                        size_t perFrame, bool block1) {
    constexpr int kBlock2Order[8] = {0, 1, 2, 7, 5, 6, 3, 4};
    const auto* data = reinterpret_cast<const uint8_t*>(block.constData());
    for (size_t f = 0; f < b.frames; ++f) {
        // Records start at byte 4 of the frame, 8 bytes per slot; unused slots of a block's last
        // frame stay 0.
        Frame frame{};
        frame[0] = cmd;
        // Bytes 1 and 2 hold the frame's index within its block, big-endian; byte 3 stays 0.
        PutBe16(&frame[1], uint32_t(f));
        for (size_t i = 0; i < perFrame && f * perFrame + i < b.records; ++i) {
            const uint8_t* r = data + (f * perFrame + i) * 8;
            uint8_t* to = &frame[4 + i * 8];
            for (int k = 0; k < 8; ++k) {
                if (block1) {
                    to[k] = (k == 2 || k == 3) ? 0 : r[k];
                } else {
                    to[k] = r[kBlock2Order[k]];
                }
            }
        }
        frames.push_back(frame);
    }
}

void AppendBlock3Frames(FrameList& frames, const LoadLayout& l) {
    for (size_t f = 0; f < l.block3.frames; ++f) {
        Frame frame{};
        frame[0] = CMD_EFFECT_FILE_BLOCK3;
        PutBe16(&frame[1], uint32_t(f));
        for (size_t i = 0; i < l.perFrame3 && f * l.perFrame3 + i < l.block3.records; ++i) {
            // Records are copied unchanged from the kept list, so a dropped record leaves no gap.
            std::copy_n(l.kept3[f * l.perFrame3 + i], kBlock3RecordSize, &frame[4 + i * kBlock3RecordSize]);
        }
        frames.push_back(frame);
    }
}

}  // namespace

bool ParseEffectFile(const QByteArray& image, EffectFileData* out, QString* error) {
    if (image.size() < kEffectFileHeaderSize) {
        return Fail(error, QStringLiteral("effect file too short: %1 bytes").arg(image.size()));
    }
    const auto* data = reinterpret_cast<const uint8_t*>(image.constData());
    const EffectFileHeader h = ReadHeader(data);
    if (!CheckHeader(h, image.size(), error)) return false;
    EffectFileData file;
    file.header = h;
    const qsizetype paramsAt = ReadBlocks(image, h, &file);
    // Only kept records count against the 16-bit byte count, so this is checked apart from the raw
    // block size.
    const size_t kept3 = KeptBlock3Records(file.block3).size();
    if (kept3 * kBlock3RecordSize > kMaxBlock3Bytes) {
        return Fail(error, QStringLiteral("effect file block 3 too large: %1 records").arg(kept3));
    }
    file.params = ReadParamRecords(data + paramsAt, h);
    *out = std::move(file);
    return true;
}

bool ReadEffectFile(const QString& path, EffectFileData* out, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(error, QStringLiteral("cannot open effect file %1: %2").arg(path, file.errorString()));
    }
    // Every size field is 32-bit: a valid file is far below this bound.
    constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > kMaxFileBytes)
        return Fail(error, QStringLiteral("effect file too large: %1").arg(path));
    return ParseEffectFile(file.readAll(), out, error);
}

std::vector<ParamValue> EffectFileParamValues(const EffectFileData& file,
                                              const std::array<ParamDef, kParamCount>& defs) {
    std::vector<ParamValue> out;
    for (const EffectParamRecord& r : file.params) {
        // k counts from 1; parameter 0 is never set from a file.
        if (r.k < 2 || r.k > kParamCount) continue;
        const ParamDef& def = defs[size_t(r.k - 1)];
        // Parameters with effect 0 are not set from a file, and an empty source range would divide
        // by zero.
        if (def.effect == 0 || r.high == r.low) continue;
        // Worked example: min 0, max 100, low 0, high 10. A value of 2.5 gives a product of 250
        // and raw 0 + 250 / 10 = 25. A value of 12 gives 120, which is clamped to 100.
        const float product = (r.value - float(r.low)) * float(def.maxRaw - def.minRaw);
        // The bound keeps the product inside int64 when it is converted below.
        if (!std::isfinite(product) || std::fabs(product) >= 9.0e18f) continue;
        // The division runs in 64 bits and truncates toward zero; when high is below low the
        // divisor is negative, and the clamp bounds the result.
        const int64_t raw = def.minRaw + int64_t(product) / (int64_t(r.high) - int64_t(r.low));
        const int64_t clamped = std::clamp<int64_t>(raw, def.minRaw, def.maxRaw);
        // Stored parameter ids count from 0.
        out.push_back({r.k - 1, int(clamped)});
    }
    return out;
}

FrameList BuildEffectFileFrames(const EffectFileData& file, int target, int frameLength) {
    const LoadLayout layout = PlanLoad(file, frameLength);
    FrameList frames;
    // The order is fixed: header, block 2, block 1, block 3.
    frames.push_back(LoadHeaderFrame(layout, target));
    AppendRecordFrames(frames, CMD_EFFECT_FILE_BLOCK2, file.block2, layout.block2, layout.perFrame12, false);
    AppendRecordFrames(frames, CMD_EFFECT_FILE_BLOCK1, file.block1, layout.block1, layout.perFrame12, true);
    AppendBlock3Frames(frames, layout);
    return frames;
}

}  // namespace k9
