/*
 * One atomic counter of live load scopes; the flag reads as set while it is positive.
 */
#include "core/sound/SoundLoadFlag.h"

#include <atomic>

namespace k9 {

namespace {
std::atomic<int> g_loads{0};
}

bool IsLoadingSounds() { return g_loads.load() > 0; }

CSoundLoadScope::CSoundLoadScope() { ++g_loads; }

CSoundLoadScope::~CSoundLoadScope() { --g_loads; }

}  // namespace k9
