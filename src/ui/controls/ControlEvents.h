#pragma once
// Ids and names of the toolkit control events raised by the controls of this folder. A control raises
// an event as a Qt signal named after the event (e.g. NvRotaryKnob::EventSliderPos); these constants
// keep the numbers and names that code matching on events uses.

namespace ui {

struct ControlEventInfo {
    int id;
    const char* name;
};

// A button was clicked.
inline constexpr ControlEventInfo kEventCmd{10000, "on_command"};
// A slider bar's position was changed by the user (payload: the new position).
inline constexpr ControlEventInfo kEventSliderPos{17000, "on_slider_pos"};
// SEdit2 asks for a value step (payload: 0 on Enter, +1 on Up or wheel up, -1 on Down or wheel down).
inline constexpr ControlEventInfo kEventEditValueChanging{29101, "on_edit_valuechanging"};

}  // namespace ui
