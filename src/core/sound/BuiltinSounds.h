#pragma once
// The 18 built-in sound pad clips in their fixed order: the name shown on the pad and the name of
// the MP3 resource that holds the clip (":/mp3/<resource>.mp3", see CLibmadDecoder::FindBuiltinResource).
// The order is part of the program's state: pad ids 15000 + i and the favourites seeded at the
// first start follow it.

#include <QString>
#include <vector>

#include "core/sound/SoundItem.h"

namespace k9 {

struct BuiltinSound {
    const char* name;      // UTF-8 display name (translated in the context "sound")
    const char* resource;  // resource name, e.g. "DJ_FCWR"
};

constexpr int kBuiltinSoundCount = 18;
extern const BuiltinSound kBuiltinSounds[kBuiltinSoundCount];

// Row i of the table as a sound pad entry of kind Builtin (no hotkey).
SoundItem BuiltinSoundItem(int index);
// All rows in table order.
std::vector<SoundItem> BuiltinSoundItems();

}  // namespace k9
