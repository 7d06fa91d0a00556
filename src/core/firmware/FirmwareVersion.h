#pragma once
// Firmware version texts: up to four dot-separated decimal numbers, missing ones counting as 0
// (1.2 equals 1.2.0.0), compared number by number from the left. A condition is a letter and a
// version: "E" equal, "G" greater, "L" less; any other letter never holds.

#include <QString>
#include <array>
#include <cstdint>

namespace k9::firmware {

std::array<int, 4> ParseVersion(const QString& text);
// <0, 0, >0 as a is lower than, equal to or higher than b.
int CompareVersion(const QString& a, const QString& b);
// Whether `version` meets `condition` ("G1.0", "E1.5", "L2.0" …).
bool MeetsCondition(const QString& condition, const QString& version);
// "%d.%d" of the high and low nibble (0x12 gives "1.2").
QString NibbleVersion(uint8_t value);
// "%d.%d" of (currentVer div 1000000, (currentVer mod 1000000) div 1000).
QString ServiceVersion(int currentVer);

}  // namespace k9::firmware
