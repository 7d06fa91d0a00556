/*
 * Holds one process-wide reader behind a mutex. ReadMasterVolumePercent copies it under the lock
 * and calls it outside, so a slow reader holds up neither SetMasterVolumeReader nor other readers.
 */
#include "core/sound/MasterVolume.h"

#include <mutex>

#include "core/base/Log.h"
#include "core/sound/CardSound.h"

namespace k9 {

namespace {
std::mutex g_mutex;
MasterVolumeReader g_reader;
}  // namespace

void SetMasterVolumeReader(MasterVolumeReader reader) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_reader = std::move(reader);
}

int ReadMasterVolumePercent(bool* available) {
    MasterVolumeReader reader;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        reader = g_reader;
    }
    float scalar = 1.0f;
    const bool ok = reader && reader(&scalar);
    if (available != nullptr) *available = ok;
    if (!ok) {
        K9_TRACE("no master volume (no default output device or no sound server): full volume assumed");
        return 100;
    }
    // Example: a scalar of 0.5 gives 51.
    return MasterVolumePercent(scalar);
}

}  // namespace k9
