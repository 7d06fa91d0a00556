#pragma once
// The card's 44 parameters, the parameter groups used by presets, the built-in preset lists and
// the twelve built-in effects. All of it is constant data built into the program; the workspace
// copies what it needs at construction. Safe to read from any thread.

#include <array>
#include <cstdint>
#include <vector>

#include "core/device/DeviceCommands.h"
#include "core/model/EffectRecord.h"
#include "core/model/PresetRecord.h"

namespace k9 {

// kParamCount (44) comes with the frame layout.
inline constexpr int kGroupCount = 5;
inline constexpr int kCardEffectCount = 12;   // nine built-in effects and the card's three custom slots
inline constexpr int kMyEffectCount = 12;     // the user's custom effects kept on the computer
inline constexpr int kCustomPresetSlots = 4;  // custom presets of groups 1, 2 and 3

// Parameter ids the workspace has rules for.
enum ParamId : int {
    kParamMicVolume = 0,
    kParamNoiseLevel = 3,
    kParamEffectNumber = 4,
    kParamMicMute = 5,
    kParamMicBoost = 6,
    kParamAccompBoost = 7,
    kParamInternalPlayback = 10,
    kParamOneKeyNoise = 11,
    kParamVocalRemoval = 12,
    kParamEqFirst = 15,
    kParamEqLast = 24,
    kParamDucking = 25,
    kParamVoiceChange = 29,
    kParamScale = 33,
    kParamKey = 34,
    kParamReverb = 35,
};

// One row of the definition table. Texts are UTF-8 string literals with static lifetime.
struct ParamDef {
    uint32_t id;
    const char* name;
    int32_t minRaw;
    int32_t maxRaw;
    float scale;
    const char* format;   // printf-style, exactly one conversion ("%d" or "%0.1f")
    const char* options;  // labels separated by "[#]"; empty when not a choice
    int32_t initial;
    bool effect;        // part of an effect (sent with 0x96, saved in effects)
    bool refresh;       // named again by RefreshControls
    uint32_t wireType;  // high nibble of a triple's middle byte
    int32_t offset;     // display = offset + raw * scale
};

// One row of the group table.
struct ParamGroup {
    const char* name;
    std::array<int, 10> ids;
    int count;
};

// The 44 definitions in id order.
const std::array<ParamDef, kParamCount>& ParamTable();

// The five groups: mixer, equaliser, reverb, voice change, electronic voice.
const std::array<ParamGroup, kGroupCount>& GroupTable();

// Index of custom slot 0 in the preset list of group g: {0, 7, 8, 5} for groups 0…3 (group 0 has
// no custom slots); -1 for any other group.
int CustomPresetBase(int group);

// The built-in preset list of group g (empty for a group out of range).
std::vector<PresetRecord> BuiltinPresets(int group);

// The twelve built-in effects: 0…8 the card's fixed effects, 9…11 the factory contents of the
// card's custom effects. Record 0 ("聊天") is also the state before anything was saved.
const std::vector<EffectRecord>& BuiltinEffects();

}  // namespace k9
