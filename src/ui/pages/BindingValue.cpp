/*
 * Turns a printf-style format and a displayed number into text, and a displayed number back into a
 * raw value. FindConversion locates the one %d or %f conversion, FormatDisplayText checks its
 * widths and formats with it, and RawFromDisplay inverts the binding's scale and offset.
 * FormatBindingValue chains them, so the text shows the value the raw result displays as, not the
 * number passed in.
 */
#include "ui/pages/BindingValue.h"

#include <QCoreApplication>
#include <cctype>
#include <climits>
#include <cmath>

namespace k9 {

namespace {

// Upper bound on each width or precision number, which keeps the asprintf output bounded: 99
// passes, 100 fails.
constexpr int kMaxFieldWidth = 99;

// "%%" in the literal parts of a format stands for one "%".
QString Literal(const QByteArray& part) {
    QString text = QString::fromUtf8(part);
    return text.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// True when no width or precision number of the conversion exceeds kMaxFieldWidth.
bool FieldsInBounds(const QByteArray& conversion) {
    // Digits build a running number, and any other character, "%" and "." included, starts a new
    // one. Example: "%5.100f" gives 5, then 1, 10, 100, which exceeds the bound.
    int number = 0;
    for (char c : conversion) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            number = number * 10 + (c - '0');
            if (number > kMaxFieldWidth) return false;
        } else {
            number = 0;
        }
    }
    return true;
}

QString InvalidConversionText() {
    return QCoreApplication::translate("CParamControlBinder", "无效的参数转换符");
}

}  // namespace

FormatConversion FindConversion(const QByteArray& format) {
    for (int p = 0; p < format.size(); ++p) {
        if (format[p] != '%') continue;
        int q = p + 1;
        while (q < format.size() && (std::isdigit(static_cast<unsigned char>(format[q])) || format[q] == '.'))
            ++q;
        if (q >= format.size()) break;
        if (format[q] == 'd') return {FormatType::kInteger, p, q + 1};
        if (format[q] == 'f') return {FormatType::kFloat, p, q + 1};
        // Example: in "%x%d" the conversion at 0 ends at "x", so p becomes 0 and the loop resumes
        // at index 1, later finding {kInteger, 2, 4}.
        p = q - 1;  // start over at the character that ended the conversion
    }
    return {};
}

QString FormatDisplayText(const QByteArray& format, double display) {
    const FormatConversion conv = FindConversion(format);
    if (conv.type == FormatType::kInvalid) return InvalidConversionText();
    // Only the conversion itself reaches asprintf, so the percent signs of the literal parts never
    // do. Example: "%d%%" with -2.7 gives spec "%d", number "-2" and suffix "%", so "-2%".
    const QByteArray spec = format.mid(conv.begin, conv.end - conv.begin);
    if (!FieldsInBounds(spec)) return InvalidConversionText();
    QString number;
    if (conv.type == FormatType::kInteger) {
        // The integer part of the display value; values beyond int are pinned to its ends.
        const double whole = std::trunc(display);
        const int value = std::isnan(whole)         ? 0
                          : whole > double(INT_MAX) ? INT_MAX
                          : whole < double(INT_MIN) ? INT_MIN
                                                    : int(whole);
        number = QString::asprintf(spec.constData(), value);
    } else {
        number = QString::asprintf(spec.constData(), display);
    }
    return Literal(format.left(conv.begin)) + number + Literal(format.mid(conv.end));
}

int RawFromDisplay(const ParamBinding& binding, double display) {
    if (binding.scale == 0.0f) return binding.minRaw;
    // The display value is first rounded to float, matching the single-precision values it was
    // shown from. Example: offset -10, scale 0.5 and display 2 give (2 + 10) / 0.5 = 24.
    const double raw = (double(float(display)) - binding.offset) / double(binding.scale);
    int value = 0;
    if (std::isnan(raw) || raw < double(INT_MIN)) {
        value = binding.minRaw;
    } else if (raw > double(INT_MAX)) {
        value = binding.maxRaw;
    } else {
        constexpr double kTolerance = 1e-3;
        // The nudge is away from zero before truncation: 23.9996 becomes 24.0006 and gives 24, and
        // -3.9996 becomes -4.0006 and gives -4.
        value = int(raw + (raw >= 0 ? kTolerance : -kTolerance));
    }
    // The clamp follows every branch, so even the pinned ends land in minRaw…maxRaw.
    if (value < binding.minRaw) value = binding.minRaw;
    if (value > binding.maxRaw) value = binding.maxRaw;
    return value;
}

std::pair<int, QString> FormatBindingValue(const ParamBinding& binding, double display) {
    const int raw = RawFromDisplay(binding, display);
    // Formatting the value of the raw result, not display itself, shows the step the value snapped
    // to.
    return {raw, FormatDisplayText(binding.format, double(binding.Display(raw)))};
}

}  // namespace k9
