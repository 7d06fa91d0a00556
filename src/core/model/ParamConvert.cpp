#include "core/model/ParamConvert.h"

#include <cctype>
#include <climits>
#include <cmath>

namespace k9 {

FormatType FormatTypeOf(const char* format) {
    if (format == nullptr) return FormatType::kInvalid;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        const char* q = p + 1;
        while (std::isdigit(static_cast<unsigned char>(*q)) || *q == '.') ++q;
        if (*q == 'd') return FormatType::kInteger;
        if (*q == 'f') return FormatType::kFloat;
        if (*q == '\0') break;
        p = q - 1;  // start over at the character that ended the conversion
    }
    return FormatType::kInvalid;
}

float DisplayValue(const ParamDef& def, int raw) { return float(def.offset) + float(raw) * def.scale; }

int ClampRaw(const ParamDef& def, int raw) {
    if (raw < def.minRaw) return def.minRaw;
    if (raw > def.maxRaw) return def.maxRaw;
    return raw;
}

int RawFromDisplay(const ParamDef& def, double display) {
    double raw = (double(float(display)) - def.offset) / double(def.scale);
    if (std::isnan(raw)) return def.minRaw;
    if (raw > double(INT_MAX)) return def.maxRaw;
    if (raw < double(INT_MIN)) return def.minRaw;
    // A shown value is offset + raw × scale in single precision (-11.8 is -11.80000019 for raw 2 of
    // an equaliser band), so plain truncation would turn it back into raw 1. A thousandth of a step
    // absorbs that rounding while typed fractions (15.5 steps) still truncate.
    constexpr double kTolerance = 1e-3;
    return ClampRaw(def, int(raw + (raw >= 0 ? kTolerance : -kTolerance)));
}

QString FormatDisplay(const ParamDef& def, int raw) {
    float display = DisplayValue(def, raw);
    switch (FormatTypeOf(def.format)) {
        case FormatType::kInteger:
            return QString::asprintf(def.format, int(display));
        case FormatType::kFloat:
            return QString::asprintf(def.format, double(display));
        case FormatType::kInvalid:
            break;
    }
    return QStringLiteral("无效的参数转换符");
}

QStringList OptionLabels(const ParamDef& def) {
    QString options = QString::fromUtf8(def.options);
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
