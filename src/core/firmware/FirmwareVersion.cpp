/*
 * Parses version texts into four numbers and compares them, tests letter-prefixed conditions
 * against a version, and formats versions from a device byte or a service number.
 */
#include "core/firmware/FirmwareVersion.h"

#include <QStringList>

namespace k9::firmware {

std::array<int, 4> ParseVersion(const QString& text) {
    std::array<int, 4> parts{};
    const QStringList fields = text.trimmed().split(QLatin1Char('.'));
    // Fields after the fourth are ignored and missing ones stay 0, so "1.2x.3.4.5" gives {1, 2, 3,
    // 4}.
    for (int i = 0; i < 4 && i < fields.size(); ++i) {
        // Like "%d": leading digits count, anything after them is ignored.
        const QString& f = fields[i];
        int value = 0;
        for (QChar c : f) {
            // isDigit also accepts non-ASCII digits; the code test keeps only '0' to '9'.
            if (!c.isDigit() || c.unicode() > '9') break;
            // Growth stops once the value reaches 100000000, so a long run of digits cannot
            // overflow int; later digits are dropped.
            if (value < 100000000) value = value * 10 + (c.unicode() - '0');
        }
        parts[i] = value;
    }
    return parts;
}

int CompareVersion(const QString& a, const QString& b) {
    const auto pa = ParseVersion(a);
    const auto pb = ParseVersion(b);
    for (int i = 0; i < 4; ++i) {
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    }
    return 0;
}

bool MeetsCondition(const QString& condition, const QString& version) {
    const QString c = condition.trimmed();
    if (c.isEmpty()) return false;
    // The letter is case-sensitive. For "G1.0" and version "1.2" the comparison gives 1, so the
    // condition holds.
    const int cmp = CompareVersion(version, c.mid(1));
    switch (c.at(0).unicode()) {
        case 'E':
            return cmp == 0;
        case 'G':
            return cmp > 0;
        case 'L':
            return cmp < 0;
        default:
            return false;
    }
}

QString NibbleVersion(uint8_t value) { return QStringLiteral("%1.%2").arg(value >> 4).arg(value & 0x0F); }

QString ServiceVersion(int currentVer) {
    // Digits below the thousands are dropped, so 2003456 gives "2.3".
    return QStringLiteral("%1.%2").arg(currentVer / 1000000).arg((currentVer % 1000000) / 1000);
}

}  // namespace k9::firmware
