#include "core/device/VidPid.h"

#include <QRegularExpression>

namespace k9 {

namespace {

// The value of an upper-case hex digit, or −1.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Four hex digits starting at `at` of an upper-case text; false when any of them is not one.
bool ParseHex4(const QString& text, qsizetype at, uint16_t* value) {
    if (at < 0 || at + 4 > text.size()) return false;
    int v = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return false;
        v = (v << 4) | digit;
    }
    *value = static_cast<uint16_t>(v);
    return true;
}

bool ParseWindowsForm(const QString& upper, uint16_t* vendorId, uint16_t* productId) {
    const qsizetype hash = upper.indexOf(QLatin1String("#VID_"));
    if (hash < 0) return false;
    uint16_t vid = 0;
    uint16_t pid = 0;
    // The five characters between the two groups (normally "&PID_") are not examined.
    if (!ParseHex4(upper, hash + 5, &vid) || !ParseHex4(upper, hash + 14, &pid)) return false;
    *vendorId = vid;
    *productId = pid;
    return true;
}

bool ParseLinuxForm(const QString& upper, uint16_t* vendorId, uint16_t* productId) {
    static const QRegularExpression kHidName(
        QStringLiteral("(?:^|[/\\\\])([0-9A-F]{4}):([0-9A-F]{4}):([0-9A-F]{4})\\.[0-9A-F]+(?=$|[/\\\\])"));
    QRegularExpressionMatch last;
    for (auto it = kHidName.globalMatch(upper); it.hasNext();) last = it.next();
    if (!last.hasMatch()) return false;
    *vendorId = static_cast<uint16_t>(last.captured(2).toUInt(nullptr, 16));
    *productId = static_cast<uint16_t>(last.captured(3).toUInt(nullptr, 16));
    return true;
}

}  // namespace

bool ParseVidPid(const QString& devicePath, uint16_t* vendorId, uint16_t* productId) {
    const QString upper = devicePath.toUpper();
    if (upper.contains(QLatin1String("#VID_"))) return ParseWindowsForm(upper, vendorId, productId);
    return ParseLinuxForm(upper, vendorId, productId);
}

}  // namespace k9
