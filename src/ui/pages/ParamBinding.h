#pragma once
// One binding of the control binder: which control shows which parameter and how. The range,
// conversion, format and option labels are the parameter's definition, referred to, not copied.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/model/ParamConvert.h"
#include "ui/pages/ControlKind.h"

namespace k9 {

struct ParamBinding {
    int controlId = 0;
    int paramId = 0;
    ControlKind kind = ControlKind::kSlider;  // the kind asked for when binding
    const ParamDef* def = nullptr;            // the parameter's definition; null only for the empty binding
    QPointer<QWidget> control;                // found when the binding is set up; null until then
    int partnerId = 0;                        // 0 = none
    int extraId = 0;                          // 0 = none

    bool IsText() const { return kind == ControlKind::kValueText || kind == ControlKind::kBoundText; }
    bool IsSlider() const { return kind == ControlKind::kSlider || kind == ControlKind::kSlider2; }
    bool IsSwitch() const { return kind == ControlKind::kCheck || kind == ControlKind::kSwitch; }
    // display = offset + raw × scale in the single precision of the table.
    float Display(int raw) const { return def ? DisplayValue(*def, raw) : float(raw); }
    int MinRaw() const { return def ? def->minRaw : 0; }
    int MaxRaw() const { return def ? def->maxRaw : 0; }
    int Initial() const { return def ? def->initial : 0; }
    QStringList Options() const { return def ? OptionLabels(*def) : QStringList(); }
    // The raw value of the display value (truncated, clamped) and the text of that raw value.
    std::pair<int, QString> Convert(double display) const {
        if (!def) return {0, FormatDisplayText(QByteArray(), display)};
        const int raw = RawFromDisplay(*def, display);
        return {raw, FormatDisplay(*def, raw)};
    }
};

}  // namespace k9
