#pragma once
// A user action on a bound control, as the control binder sees it. The binder connects to the
// controls' signals when it binds them and turns each signal into one of these.

class QWidget;

namespace k9 {

struct BinderEvent {
    enum class Type {
        kSliderPos,       // "on_slider_pos": a slider or knob was moved; value = the new position
        kCommand,         // "on_command": a button was clicked
        kComboSelChange,  // "on_combobox_sel_change": value = the new selection
        kOther,
    };
    Type type = Type::kOther;
    QWidget* sender = nullptr;
    int value = 0;
};

}  // namespace k9
