#pragma once
// Raw value ↔ displayed number of a parameter, the one conversion used by the panel's controls and
// by k9ctl: display = offset + raw × scale, computed in the single precision of the table's scale
// so that a raw value survives the round trip. Pure functions, safe on any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/model/ParamTable.h"

namespace k9 {

enum class FormatType : int {
    kInvalid = 0,
    kInteger = 1,  // conversion letter "d": the display value truncated toward zero
    kFloat = 2,    // conversion letter "f"
};

// Where the conversion of a printf-style format sits: after "%", digits and "." may follow and the
// first other character ends the conversion; "d" and "f" count, anything else starts the search
// over at the next "%". `type` is kInvalid when no conversion counts.
struct FormatConversion {
    FormatType type = FormatType::kInvalid;
    int begin = 0;  // index of the "%"
    int end = 0;    // one past the conversion letter
};
FormatConversion FindConversion(const QByteArray& format);
FormatType FormatTypeOf(const char* format);

float DisplayValue(const ParamDef& def, int raw);

// (display − offset) / scale, truncated toward zero, then clamped to minimum…maximum. A result
// within a thousandth of a step below a whole raw value counts as that value, so every display
// value converts back to its raw value. Values too large for an int give the maximum, too small
// (or not a number) the minimum; a definition without a scale gives its minimum.
int RawFromDisplay(const ParamDef& def, double display);

// The text shown for `display` with `format`: the characters around the conversion are copied as
// they are ("%%" becomes "%"), the conversion formats the integer part of the value ("d") or the
// value ("f"). "无效的参数转换符" when the format has no such conversion or asks for a width or
// precision above 99.
QString FormatDisplayText(const QByteArray& format, double display);

// The display value of `raw` formatted with the definition's format.
QString FormatDisplay(const ParamDef& def, int raw);

// The options string split at every "[#]"; empty for a parameter without options.
QStringList OptionLabels(const ParamDef& def);

// Finds a parameter by id text ("0"…"43") or by table name ("EQ_1", "话筒音量"). -1 when unknown.
int FindParam(const QString& text);

// Raw value clamped to the definition's range.
int ClampRaw(const ParamDef& def, int raw);

}  // namespace k9
