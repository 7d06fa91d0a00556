#pragma once
// The kinds of control that show a parameter on the pages, and the kind each of the card's 44
// parameters is shown with unless a binding asks for another. The model knows none of this: it
// holds values, the pages decide how they look.

#include <array>

#include "core/device/DeviceCommands.h"

namespace k9 {

enum class ControlKind : int {
    kSlider = 0,
    kCombo = 1,
    kCheck = 2,
    kSwitch = 3,
    kRadio = 4,
    kValueText = 5,
    kPushButton = 6,
    kUnbound = 7,
    kBoundText = 8,
    kSlider2 = 9,
};

// The kind a parameter is shown with by default (kUnbound for an id outside 0…43).
constexpr ControlKind DefaultControlKind(int paramId) {
    using K = ControlKind;
    // clang-format off
    constexpr std::array<ControlKind, kParamCount> kKinds = {
        K::kSlider, K::kSlider, K::kSlider, K::kSlider, K::kUnbound,           // 0…4
        K::kSwitch, K::kSwitch, K::kSwitch, K::kSwitch, K::kSwitch,            // 5…9
        K::kSwitch, K::kSwitch, K::kSwitch, K::kSlider, K::kSlider,            // 10…14
        K::kSlider, K::kSlider, K::kSlider, K::kSlider, K::kSlider,            // 15…19 equaliser
        K::kSlider, K::kSlider, K::kSlider, K::kSlider, K::kSlider,            // 20…24 equaliser
        K::kSwitch, K::kSlider, K::kSlider, K::kSlider, K::kSwitch,            // 25…29
        K::kSlider, K::kSlider, K::kSwitch, K::kRadio,  K::kRadio,             // 30…34
        K::kSwitch, K::kSlider, K::kSlider, K::kSlider, K::kSlider,            // 35…39
        K::kSlider, K::kSlider, K::kSlider, K::kSlider,                        // 40…43
    };
    // clang-format on
    return paramId >= 0 && paramId < kParamCount ? kKinds[size_t(paramId)] : K::kUnbound;
}

}  // namespace k9
