#pragma once
// One binding of the control binder: which control shows which parameter and how. The numbers are
// copied from the parameter's definition when the binding is made, so a binding stands on its own.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/model/ParamConvert.h"

namespace k9 {

struct ParamBinding {
    static constexpr int kMaxFormatChars = 15;   // 16 wide characters with the terminator
    static constexpr int kMaxOptionChars = 255;  // 256 wide characters with the terminator

    int controlId = 0;
    int paramId = 0;
    int kind = 0;  // ControlKind as a number: the kind asked for when binding, not always the table's
    int minRaw = 0;
    int maxRaw = 0;
    int initial = 0;
    float scale = 0.0f;
    int offset = 0;
    QByteArray format;          // printf-style, from the definition
    QPointer<QWidget> control;  // found when the binding is set up; null until then
    int partnerId = 0;          // 0 = none
    FormatType formatType = FormatType::kInvalid;
    QString options;  // labels separated by "[#]"
    int combined = 0;
    int extraId = 0;  // 0 = none

    bool IsText() const {
        return kind == int(ControlKind::kValueText) || kind == int(ControlKind::kBoundText);
    }
    bool IsSlider() const { return kind == int(ControlKind::kSlider) || kind == int(ControlKind::kSlider2); }
    bool IsSwitch() const { return kind == int(ControlKind::kCheck) || kind == int(ControlKind::kSwitch); }
    // display = offset + raw × scale in the single precision of the table.
    float Display(int raw) const { return float(offset) + float(raw) * scale; }
};

}  // namespace k9
