// Effect files (*.dteff) chosen by the user: a refused file says why and sets nothing; an accepted
// one yields parameter values inside their ranges and frames of the card's length.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/Log.h"
#include "core/model/EffectFile.h"
#include "core/model/ParamTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (k9::SetLogStderrLevel(100), true);
    (void)quiet;
    const QByteArray image = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    k9::EffectFileData file;
    QString error;
    if (!k9::ParseEffectFile(image, &file, &error)) {
        if (error.isEmpty() || !file.params.empty() || !file.block1.isEmpty()) std::abort();
        return 0;
    }
    const auto& defs = k9::ParamTable();
    for (const k9::ParamValue& v : k9::EffectFileParamValues(file, defs)) {
        if (v.id < 0 || v.id >= k9::kParamCount) std::abort();
        const k9::ParamDef& def = defs[size_t(v.id)];
        if (v.value < std::min(def.minRaw, def.maxRaw) || v.value > std::max(def.minRaw, def.maxRaw))
            std::abort();
    }
    for (int length : {k9::kFrameLength, k9::kShortFrameLength}) {
        for (int target = 0; target <= 3; ++target) {
            const k9::FrameList frames = k9::BuildEffectFileFrames(file, target, length);
            if (frames.empty()) std::abort();
        }
    }
    return 0;
}
