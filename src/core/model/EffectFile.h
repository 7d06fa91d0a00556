#pragma once
// The effect file (*.dteff) of the effect design tool and the frames that load it into the card.
// Pure functions; any thread.
//
// Layout (little-endian, no padding): version (must be 2), reserved, parameter record size P
// (16…24), parameter block size, the record sizes of blocks 1, 2, 3 (8, 8, 24), the byte sizes of
// blocks 1, 2, 3; then block 1, block 2, block 3 and the parameter block. A parameter record is
// {int32 k = parameter id + 1, int32 low, int32 high, float value}, padded to P bytes.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "core/device/DeviceCommands.h"
#include "core/model/ParamPackets.h"
#include "core/model/ParamTable.h"

namespace k9 {

struct EffectFileHeader {
    uint32_t version = 0;
    uint32_t reserved = 0;
    uint32_t paramRecordSize = 0;
    uint32_t paramBlockSize = 0;
    uint32_t block1RecordSize = 0;
    uint32_t block2RecordSize = 0;
    uint32_t block3RecordSize = 0;
    uint32_t block1Size = 0;
    uint32_t block2Size = 0;
    uint32_t block3Size = 0;
    // At most this many records of blocks 2 and 1 are sent.
    uint32_t maxBlock2Records = 4096;
    uint32_t maxBlock1Records = 2560;
};

struct EffectParamRecord {
    int32_t k = 0;
    int32_t low = 0;
    int32_t high = 0;
    float value = 0;
};

struct EffectFileData {
    EffectFileHeader header;
    QByteArray block1;
    QByteArray block2;
    QByteArray block3;
    std::vector<EffectParamRecord> params;
};

inline constexpr uint32_t kEffectFileVersion = 2;
inline constexpr int kEffectFileHeaderSize = 40;

// Reads and checks a whole file image. False with a message in `error` (nothing in `out`) when the
// image is shorter than its header, has another version, refused record sizes, a block that runs
// past the end of the file, or more block-3 records than one load can announce.
bool ParseEffectFile(const QByteArray& image, EffectFileData* out, QString* error);

// Reads the file at `path` and parses it; the message names the failure ("cannot open …").
bool ReadEffectFile(const QString& path, EffectFileData* out, QString* error);

// The parameter values the file sets, in file order: records for ids 1…43 of effect parameters
// whose source range is not empty; raw = min + trunc((value − low) × (max − min)) ÷ (high − low).
// Values outside the source range are clamped to the parameter's raw range, and records whose
// value is not a finite number are skipped, so nothing outside a parameter's range reaches the card.
std::vector<ParamValue> EffectFileParamValues(const EffectFileData& file,
                                              const std::array<ParamDef, kParamCount>& defs);

// The frames of one load: header (0x02), block 2 (0x04), block 1 (0x06), block 3 (0x16). Check
// bytes are left 0 (the device manager fills them). `target` 0 runs the effect, 1…3 stores it as
// the card's custom effect 1…3.
FrameList BuildEffectFileFrames(const EffectFileData& file, int target, int frameLength = kFrameLength);

}  // namespace k9
