#pragma once
// Reading equaliser settings from text files: AutoEQ's "ParametricEQ.txt" and "GraphicEQ.txt" and
// EqualizerAPO configuration text (AutoEQ writes both in EqualizerAPO's syntax):
//
//   Preamp: -6.2 dB
//   Filter 1: ON LSC Fc 105 Hz Gain 6.5 dB Q 0.70
//   Filter: ON PK Fc 3000 Hz Gain -2 dB Q 1.41      (also "BW Oct 1.0" instead of Q)
//   GraphicEQ: 20 -1.2; 21 -1.1; …; 19871 -4.0
//
// Peaking (PK, PEQ, Modal) and shelf filters (LS, LSC, HS, HSC) are understood, plus "GraphicEQ"
// point lists; "#" starts a comment; "Device", "Stage", "Delay" and "Channel: all" are harmless and
// skipped. Anything else (other filter kinds, single-channel settings, "Include", "Copy",
// "Convolution", …) is refused with the line it is on: the curve would be wrong otherwise, and
// files named by "Include" are never opened. The preamp is read but does not shape the curve.
//
// Input is outside input: sizes, counts and every number are bounded, and a refused file leaves
// nothing behind. Pure functions; any thread.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

#include "core/eq/EqFilterType.h"

namespace k9 {

struct EqImportFilter {
    EqFilterType type = EqFilterType::Peaking;
    double frequency = 1000.0;  // Hz
    double gain = 0.0;          // dB
    double q = 0.707;
};

struct EqImportData {
    std::vector<EqImportFilter> filters;
    // Each "GraphicEQ" line: (Hz, dB) points in ascending frequency. Several lines add up.
    std::vector<std::vector<std::pair<double, double>>> graphic;
    double preamp = 0.0;   // dB
    int skippedLines = 0;  // "OFF" filters and harmless commands
};

enum class EqImportError : int {
    kNone = 0,
    kUnreadable,     // the file cannot be opened or read
    kTooLarge,       // more than kMaxEqFileBytes, or too many filters or points
    kUnknownFormat,  // not equaliser text at all
    kNoPoints,       // no filter and no graphic point
    kOutOfRange,     // a frequency, gain, Q or bandwidth outside what an equaliser can mean
    kBadLine,        // a line that cannot be read
    kUnsupported,    // a filter kind or command the card's equaliser cannot follow
};

struct EqImportProblem {
    EqImportError code = EqImportError::kNone;
    int line = 0;    // 1-based; 0 when the problem is the whole file
    QString detail;  // what was found, in English (shown after the user's message)
    // "line N: detail" or the detail alone.
    QString Text() const;
};

inline constexpr qint64 kMaxEqFileBytes = 1 << 20;
inline constexpr int kMaxEqFilters = 256;
inline constexpr int kMaxEqGraphicPoints = 20000;
inline constexpr double kMaxEqImportGainDb = 30.0;
inline constexpr double kMinEqImportFrequency = 1.0;
inline constexpr double kMaxEqFilterFrequency = 23999.0;  // below half the card's 48 kHz rate
inline constexpr double kMaxEqGraphicFrequency = 96000.0;

// Parses `text` (UTF-8, or UTF-16 with a byte-order mark). False with the problem set and `out`
// untouched when the file is refused.
bool ParseEqText(const QByteArray& text, EqImportData* out, EqImportProblem* problem);

// Reads at most kMaxEqFileBytes from `path`, then ParseEqText.
bool ReadEqFile(const QString& path, EqImportData* out, EqImportProblem* problem);

}  // namespace k9
