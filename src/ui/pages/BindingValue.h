#pragma once
// Value conversions of a binding: a displayed number back to a raw value, and a displayed number
// formatted with the binding's format. Pure functions, safe on any thread.

#include <QByteArray>
#include <QString>
#include <utility>

#include "ui/pages/ParamBinding.h"

namespace k9 {

// Where the conversion of a printf-style format sits: after "%", digits and "." may follow and the
// first other character ends the conversion; "d" and "f" count, anything else starts the search
// over at the next "%". `type` is kInvalid when no conversion counts.
struct FormatConversion {
    FormatType type = FormatType::kInvalid;
    int begin = 0;  // index of the "%"
    int end = 0;    // one past the conversion letter
};
FormatConversion FindConversion(const QByteArray& format);

// The text shown for `display` with `format`: the characters around the conversion are copied as
// they are ("%%" becomes "%"), the conversion formats the integer part of the value ("d") or the
// value ("f"). "无效的参数转换符" when the format has no such conversion or asks for a width or
// precision above 99 (only the table's own formats are expected here).
QString FormatDisplayText(const QByteArray& format, double display);

// (display − offset) / scale, truncated toward zero and clamped to the binding's range. A value
// beyond the int range gives the maximum (the minimum when it is below it or not a number). A
// thousandth of a step absorbs the single-precision rounding of offset + raw × scale, so a value
// shown from raw r always converts back to r. A binding without a scale gives its minimum.
int RawFromDisplay(const ParamBinding& binding, double display);

// FormatValue of the binder: the raw value of `display` and the text of that raw value.
std::pair<int, QString> FormatBindingValue(const ParamBinding& binding, double display);

}  // namespace k9
