#pragma once
// The bindings the effects page makes, in the order it makes them: a knob or slider with its value
// text as partner (and the text with kind 8 and the knob as partner), the switches, the radio
// buttons of scale and key, the microphone volume knob with the mute switch as its extra control.

#include <array>

#include "core/model/ParamTable.h"
#include "ui/pages/ControlKind.h"

namespace k9 {

struct EffectPageBinding {
    int param;
    int control;  // knob, slider, switch or radio button
    int text;     // value text beside a knob or slider; 0 = none
    int extra;    // switch turned off when the knob is moved; 0 = none
};

inline constexpr int kScaleRadioFirst = 600018;  // options 0, 1: ids 600018, 601018
inline constexpr int kKeyRadioFirst = 600019;    // options 0…11: ids 600019 + 1000 · k

inline constexpr std::array<EffectPageBinding, 30> kEffectPageBindings{{
    {0, 8000, 6000, 7007},
    {1, 8001, 6001, 0},
    {2, 8002, 6002, 0},
    {3, 8009, 6009, 0},
    {5, 7007, 0, 0},
    {6, 7000, 0, 0},
    {7, 7001, 0, 0},
    {25, 7002, 0, 0},
    {10, 7004, 0, 0},
    {11, 7005, 0, 0},
    {12, 7006, 0, 0},
    {15, 2025, 6025, 0},
    {16, 2026, 6026, 0},
    {17, 2027, 6027, 0},
    {18, 2028, 6028, 0},
    {19, 2029, 6029, 0},
    {20, 2030, 6030, 0},
    {21, 2031, 6031, 0},
    {22, 2032, 6032, 0},
    {23, 2033, 6033, 0},
    {24, 2034, 6034, 0},
    {30, 8016, 6016, 0},
    {31, 8017, 6017, 0},
    {33, kScaleRadioFirst, 0, 0},
    {33, kScaleRadioFirst + 1000, 0, 0},
    {34, kKeyRadioFirst, 0, 0},
    // the other eleven keys follow the first in BindEffectPage
    {36, 8023, 6023, 0},
    {38, 8022, 6022, 0},
    {41, 8020, 6020, 0},
    {42, 8038, 6038, 0},
}};

// Makes the bindings through `binder` (any CParamControlBinder), in table order.
template <class TBinder>
void BindEffectPage(TBinder& binder) {
    for (const EffectPageBinding& b : kEffectPageBindings) {
        if (b.param == kParamKey) {
            for (int k = 0; k < 12; ++k) binder.Bind(kParamKey, -1, kKeyRadioFirst + 1000 * k);
            continue;
        }
        binder.Bind(b.param, -1, b.control, b.text, b.extra);
        if (b.text != 0) binder.Bind(b.param, ControlKind::kBoundText, b.text, b.control);
    }
}

}  // namespace k9
