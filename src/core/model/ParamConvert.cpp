#include "core/model/ParamConvert.h"

#include <QCoreApplication>
#include <cctype>
#include <climits>
#include <cmath>

namespace k9 {

namespace {

constexpr int kMaxFieldWidth = 99;

// "%%" in the literal parts of a format stands for one "%".
QString Literal(const QByteArray& part) {
    QString text = QString::fromUtf8(part);
    return text.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// True when no width or precision number of the conversion exceeds kMaxFieldWidth: a format from
// outside the table must not make asprintf build a huge string.
bool FieldsInBounds(const QByteArray& conversion) {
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
        p = q - 1;  // start over at the character that ended the conversion
    }
    return {};
}

FormatType FormatTypeOf(const char* format) {
    return format == nullptr ? FormatType::kInvalid : FindConversion(QByteArray(format)).type;
}

float DisplayValue(const ParamDef& def, int raw) { return float(def.offset) + float(raw) * def.scale; }

int ClampRaw(const ParamDef& def, int raw) {
    if (raw < def.minRaw) return def.minRaw;
    if (raw > def.maxRaw) return def.maxRaw;
    return raw;
}

int RawFromDisplay(const ParamDef& def, double display) {
    if (def.scale == 0.0f) return def.minRaw;
    const double raw = (double(float(display)) - def.offset) / double(def.scale);
    if (std::isnan(raw)) return def.minRaw;
    if (raw > double(INT_MAX)) return def.maxRaw;
    if (raw < double(INT_MIN)) return def.minRaw;
    // A shown value is offset + raw × scale in single precision (-11.8 is -11.80000019 for raw 2 of
    // an equaliser band), so plain truncation would turn it back into raw 1. A thousandth of a step
    // absorbs that rounding while typed fractions (15.5 steps) still truncate.
    constexpr double kTolerance = 1e-3;
    return ClampRaw(def, int(raw + (raw >= 0 ? kTolerance : -kTolerance)));
}

QString FormatDisplayText(const QByteArray& format, double display) {
    const FormatConversion conv = FindConversion(format);
    if (conv.type == FormatType::kInvalid) return InvalidConversionText();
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

QString FormatDisplay(const ParamDef& def, int raw) {
    return FormatDisplayText(QByteArray(def.format ? def.format : ""), double(DisplayValue(def, raw)));
}

QStringList OptionLabels(const ParamDef& def) {
    const QString options = QString::fromUtf8(def.options ? def.options : "");
    if (options.isEmpty()) return {};
    return options.split(QStringLiteral("[#]"));
}

int FindParam(const QString& text) {
    bool isNumber = false;
    int id = text.toInt(&isNumber);
    if (isNumber) return id >= 0 && id < kParamCount ? id : -1;
    for (const ParamDef& def : ParamTable()) {
        if (text.compare(QString::fromUtf8(def.name), Qt::CaseInsensitive) == 0) return int(def.id);
    }
    return -1;
}

}  // namespace k9
