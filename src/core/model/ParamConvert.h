#pragma once
// Raw value ↔ displayed number of a parameter: display = offset + raw × scale, computed in the
// single precision of the table's scale so that a raw value survives the round trip.

#include <QString>
#include <QStringList>

#include "core/model/ParamTable.h"

namespace k9 {

enum class FormatType : int {
    kInvalid = 0,
    kInteger = 1,  // conversion letter "d": the display value truncated toward zero
    kFloat = 2,    // conversion letter "f"
};

// Scans a printf-style format: after "%", digits and "." may follow; the first other character
// ends the conversion ("d" → integer, "f" → float, anything else → look for the next "%").
FormatType FormatTypeOf(const char* format);

float DisplayValue(const ParamDef& def, int raw);

// (display − offset) / scale, truncated toward zero, then clamped to minimum…maximum. A result
// within a thousandth of a step below a whole raw value counts as that value, so every display
// value converts back to its raw value. Values too large for an int give the maximum, too small
// (or not a number) the minimum.
int RawFromDisplay(const ParamDef& def, double display);

// The display value of `raw` formatted with the definition's format; "无效的参数转换符" when the
// format has no "d" or "f" conversion.
QString FormatDisplay(const ParamDef& def, int raw);

// The options string split at every "[#]"; empty for a parameter without options.
QStringList OptionLabels(const ParamDef& def);

// Finds a parameter by id text ("0"…"43") or by table name ("EQ_1", "话筒音量"). -1 when unknown.
int FindParam(const QString& text);

// Raw value clamped to the definition's range.
int ClampRaw(const ParamDef& def, int raw);

}  // namespace k9
