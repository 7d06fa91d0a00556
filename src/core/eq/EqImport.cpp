/*
 * Parses equaliser text into filters, graphic point lists and a preamp. ReadEqFile reads at most
 * one byte over the size limit and passes the bytes to ParseEqText. ParseEqText decodes them as
 * UTF-8 or as UTF-16 marked by a byte-order mark, and splits them into lines. Each line has its
 * tabs turned into spaces and is trimmed; blank lines and lines starting with '#' are dropped.
 * EqTextReader takes the rest in order, dispatching on the text before the first colon and filling
 * one EqImportData. The first failure stops parsing and is reported with its 1-based line number.
 */
#include "core/eq/EqImport.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace k9 {

namespace {

// These limits bound the values accepted for Q, bandwidth and preamp.
constexpr double kMinQ = 0.05;
constexpr double kMaxQ = 30.0;
constexpr double kMinBandwidthOct = 0.05;
constexpr double kMaxBandwidthOct = 6.0;
constexpr double kMaxPreampDb = 60.0;
// This Q is given to shelf filters that state neither Q nor BW.
constexpr double kDefaultShelfQ = 0.707;

// A code of kNone means success; the detail then stays empty.
struct Failure {
    EqImportError code;
    QString detail;
};

// A number with an optional unit glued to it ("105Hz", "-3dB") or standing alone after it.
std::optional<double> TakeNumber(const QStringList& tokens, qsizetype& i, QLatin1StringView unit) {
    // Reads one token and advances i past it, and past a following standalone unit. "105Hz" uses
    // one token; "105", "Hz" uses two. The unit is matched without regard to case.
    if (i >= tokens.size()) return std::nullopt;
    QString text = tokens[i++];
    if (!unit.isEmpty() && text.endsWith(unit, Qt::CaseInsensitive)) text.chop(unit.size());
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Values that parse but are not finite are rejected like text that does not parse.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    if (!unit.isEmpty() && i < tokens.size() && tokens[i].compare(unit, Qt::CaseInsensitive) == 0) ++i;
    return value;
}

// Q of a peaking filter `octaves` wide (RBJ's bandwidth relation at the analogue prototype).
double QOfBandwidth(double octaves) {
    // One octave gives p = 2 and Q = √2 / 1 ≈ 1.414.
    const double p = std::pow(2.0, octaves);
    return std::sqrt(p) / (p - 1.0);
}

std::optional<EqFilterType> FilterTypeOf(const QString& token) {
    const QString t = token.toUpper();
    if (t == QLatin1String("PK") || t == QLatin1String("PEQ") || t == QLatin1String("MODAL"))
        return EqFilterType::Peaking;
    if (t == QLatin1String("LS") || t == QLatin1String("LSC") || t == QLatin1String("LSQ"))
        return EqFilterType::LowShelf;
    if (t == QLatin1String("HS") || t == QLatin1String("HSC") || t == QLatin1String("HSQ"))
        return EqFilterType::HighShelf;
    return std::nullopt;
}

// "ON PK Fc 100 Hz Gain 3 dB Q 1.41". Nothing (and no failure) for a filter switched off.
std::optional<EqImportFilter> ParseFilter(const QString& rest, Failure* failure, bool* off) {
    const QStringList tokens = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    *off = false;
    // A filter needs at least ON or OFF plus a type, so "OFF" alone is reported as incomplete.
    if (tokens.size() < 2) {
        *failure = {EqImportError::kBadLine, QStringLiteral("incomplete filter")};
        return std::nullopt;
    }
    if (tokens[0].compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0) {
        *off = true;
        return std::nullopt;
    }
    if (tokens[0].compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0) {
        *failure = {EqImportError::kBadLine,
                    QStringLiteral("a filter starts with ON or OFF, not \"%1\"").arg(tokens[0].left(20))};
        return std::nullopt;
    }
    const std::optional<EqFilterType> type = FilterTypeOf(tokens[1]);
    if (!type) {
        *failure = {EqImportError::kUnsupported,
                    QStringLiteral("filter type \"%1\" is not supported (PK, LS, LSC, HS, HSC are)")
                        .arg(tokens[1].left(20))};
        return std::nullopt;
    }
    EqImportFilter f;
    f.type = *type;
    std::optional<double> fc, gain, q;
    // Keys may come in any order. A repeated key overwrites the earlier value, and Q and BW both
    // set q, so the later of the two wins.
    for (qsizetype i = 2; i < tokens.size();) {
        const QString key = tokens[i++].toUpper();
        std::optional<double> value;
        if (key == QLatin1String("FC")) {
            value = fc = TakeNumber(tokens, i, QLatin1StringView("Hz"));
        } else if (key == QLatin1String("GAIN")) {
            value = gain = TakeNumber(tokens, i, QLatin1StringView("dB"));
        } else if (key == QLatin1String("Q")) {
            value = q = TakeNumber(tokens, i, QLatin1StringView());
        } else if (key == QLatin1String("BW")) {
            // Both "BW 1.0" and "BW Oct 1.0" are accepted.
            if (i < tokens.size() && tokens[i].compare(QLatin1String("Oct"), Qt::CaseInsensitive) == 0) ++i;
            value = TakeNumber(tokens, i, QLatin1StringView());
            if (value && (*value < kMinBandwidthOct || *value > kMaxBandwidthOct)) {
                *failure = {EqImportError::kOutOfRange, QStringLiteral("bandwidth %1 octaves").arg(*value)};
                return std::nullopt;
            }
            if (value) q = QOfBandwidth(*value);
        } else {
            *failure = {EqImportError::kBadLine,
                        QStringLiteral("unexpected \"%1\" in a filter").arg(key.left(20))};
            return std::nullopt;
        }
        if (!value) {
            *failure = {EqImportError::kBadLine, QStringLiteral("%1 without a number").arg(key)};
            return std::nullopt;
        }
    }
    if (!fc || !gain) {
        *failure = {EqImportError::kBadLine, QStringLiteral("a filter needs Fc and Gain")};
        return std::nullopt;
    }
    // Shelves may omit Q and then get kDefaultShelfQ below; only peaking filters need one.
    if (!q && f.type == EqFilterType::Peaking) {
        *failure = {EqImportError::kBadLine, QStringLiteral("a peaking filter needs Q or BW")};
        return std::nullopt;
    }
    f.frequency = *fc;
    f.gain = *gain;
    f.q = q.value_or(kDefaultShelfQ);
    // The range tests run in order, and only the first one that fails is reported.
    if (f.frequency < kMinEqImportFrequency || f.frequency > kMaxEqFilterFrequency) {
        *failure = {EqImportError::kOutOfRange, QStringLiteral("frequency %1 Hz").arg(f.frequency)};
    } else if (std::fabs(f.gain) > kMaxEqImportGainDb) {
        *failure = {EqImportError::kOutOfRange, QStringLiteral("gain %1 dB").arg(f.gain)};
    } else if (f.q < kMinQ || f.q > kMaxQ) {
        *failure = {EqImportError::kOutOfRange, QStringLiteral("Q %1").arg(f.q)};
    } else {
        return f;
    }
    return std::nullopt;
}

// "20 -1.2; 21 -1.1; …"
std::optional<std::vector<std::pair<double, double>>> ParseGraphic(const QString& rest, int budget,
                                                                   Failure* failure) {
    // `budget` is the number of points still allowed across all GraphicEQ lines, while the message
    // names the overall limit.
    std::vector<std::pair<double, double>> points;
    for (const QString& item : rest.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList pair = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pair.isEmpty()) continue;
        // The test comes before each point is added, so exactly `budget` points are accepted.
        if (int(points.size()) >= budget) {
            *failure = {EqImportError::kTooLarge,
                        QStringLiteral("more than %1 graphic points").arg(kMaxEqGraphicPoints)};
            return std::nullopt;
        }
        qsizetype i = 0;
        const std::optional<double> f = TakeNumber(pair, i, QLatin1StringView("Hz"));
        const std::optional<double> g = TakeNumber(pair, i, QLatin1StringView("dB"));
        // Requiring every token to be used rejects extras, as in "20 -1 5".
        if (!f || !g || i != pair.size()) {
            *failure = {EqImportError::kBadLine,
                        QStringLiteral("\"%1\" is not a frequency and a gain").arg(item.trimmed().left(30))};
            return std::nullopt;
        }
        if (*f < kMinEqImportFrequency || *f > kMaxEqGraphicFrequency) {
            *failure = {EqImportError::kOutOfRange, QStringLiteral("frequency %1 Hz").arg(*f)};
            return std::nullopt;
        }
        if (std::fabs(*g) > kMaxEqImportGainDb) {
            *failure = {EqImportError::kOutOfRange, QStringLiteral("gain %1 dB").arg(*g)};
            return std::nullopt;
        }
        points.emplace_back(*f, *g);
    }
    if (points.empty()) {
        *failure = {EqImportError::kNoPoints, QStringLiteral("GraphicEQ without points")};
        return std::nullopt;
    }
    // The points are sorted by frequency, which Interpolate's search needs. The stable sort keeps
    // points with equal frequencies in file order.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return points;
}

// UTF-8 is used unless the bytes start with a UTF-16 byte-order mark.
QString Decode(const QByteArray& bytes, bool* ok) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    if (bytes.startsWith("\xFF\xFE")) {
        decoder = QStringDecoder(QStringDecoder::Utf16LE);
    } else if (bytes.startsWith("\xFE\xFF")) {
        decoder = QStringDecoder(QStringDecoder::Utf16BE);
    }
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError() && !text.contains(QChar(0));
    // A leading U+FEFF, if one is left after decoding, is dropped so the first command matches.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

// `problem` may be null. The function always returns false, so callers can return its result
// directly.
bool Fail(EqImportProblem* problem, EqImportError code, int line, const QString& detail) {
    if (problem) *problem = {code, line, detail};
    return false;
}

// Equaliser text read line by line (trimmed, not empty, no comment); what it has read so far.
struct EqTextReader {
    EqImportData data;
    // Counts the points of all GraphicEQ lines read so far, to share the single point limit.
    int graphicPoints = 0;
    bool recognised = false;  // a line of equaliser text was read: later unknown lines are errors

    Failure ReadLine(const QString& line) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A line without a colon, or one that starts with one, has no command.
        if (colon <= 0) {
            return recognised ? Failure{EqImportError::kBadLine, QStringLiteral("no command")}
                              : Failure{EqImportError::kUnknownFormat, QStringLiteral("not equaliser text")};
        }
        const QString command = line.left(colon).simplified();
        const Failure failure = ReadCommand(command, line.mid(colon + 1).simplified());
        // Only a successful line sets `recognised`, and that includes lines that are skipped, such
        // as Device or Preamp.
        if (failure.code == EqImportError::kNone) recognised = true;
        return failure;
    }

    Failure ReadCommand(const QString& command, const QString& rest) {
        const QString name = command.section(QLatin1Char(' '), 0, 0).toLower();
        // "filter7" or "filter12" counts as a filter command, but "filterx" does not. "Filter 1:"
        // works through the first word, "filter".
        const bool numberedFilter =
            name.size() > 6 && name.startsWith(QLatin1String("filter")) &&
            std::all_of(name.begin() + 6, name.end(), [](QChar c) { return c.isDigit(); });
        if (name == QLatin1String("filter") || numberedFilter) return ReadFilter(rest);
        if (name == QLatin1String("graphiceq")) return ReadGraphic(rest);
        if (name == QLatin1String("preamp")) return ReadPreamp(rest);
        if (name == QLatin1String("channel")) {
            // Only "Channel: all" is accepted, and it changes nothing, so it counts as skipped.
            if (rest.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0)
                return {EqImportError::kUnsupported, QStringLiteral("settings for single channels")};
            ++data.skippedLines;
            return {EqImportError::kNone, {}};
        }
        if (name == QLatin1String("device") || name == QLatin1String("stage") ||
            name == QLatin1String("delay")) {
            ++data.skippedLines;
            return {EqImportError::kNone, {}};
        }
        // An unknown command before any recognised line means the file is not equaliser text.
        // After one, it is an unsupported command.
        if (!recognised) return {EqImportError::kUnknownFormat, QStringLiteral("not equaliser text")};
        return {EqImportError::kUnsupported,
                QStringLiteral("command \"%1\" is not supported").arg(command.left(30))};
    }

    Failure ReadFilter(const QString& rest) {
        Failure failure{EqImportError::kNone, {}};
        bool off = false;
        const std::optional<EqImportFilter> f = ParseFilter(rest, &failure, &off);
        // A filter switched off is counted as skipped and is not an error.
        if (off) {
            ++data.skippedLines;
            return {EqImportError::kNone, {}};
        }
        if (!f) return failure;
        // The filter is parsed before the count is checked, so a bad filter is reported as bad
        // even when the list is full.
        if (int(data.filters.size()) >= kMaxEqFilters)
            return {EqImportError::kTooLarge, QStringLiteral("more than %1 filters").arg(kMaxEqFilters)};
        data.filters.push_back(*f);
        return {EqImportError::kNone, {}};
    }

    Failure ReadGraphic(const QString& rest) {
        Failure failure{EqImportError::kNone, {}};
        // Passes the points still left of the shared limit, which may be zero, so any further
        // point fails.
        auto points = ParseGraphic(rest, kMaxEqGraphicPoints - graphicPoints, &failure);
        if (!points) return failure;
        graphicPoints += int(points->size());
        data.graphic.push_back(std::move(*points));
        return {EqImportError::kNone, {}};
    }

    Failure ReadPreamp(const QString& rest) {
        qsizetype i = 0;
        const QStringList tokens = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const std::optional<double> preamp = TakeNumber(tokens, i, QLatin1StringView("dB"));
        if (!preamp || i != tokens.size())
            return {EqImportError::kBadLine, QStringLiteral("Preamp without a gain")};
        if (std::fabs(*preamp) > kMaxPreampDb)
            return {EqImportError::kOutOfRange, QStringLiteral("preamp %1 dB").arg(*preamp)};
        // A later Preamp line replaces an earlier one.
        data.preamp = *preamp;
        return {EqImportError::kNone, {}};
    }
};

}  // namespace

QString EqImportProblem::Text() const {
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(detail) : detail;
}

bool ParseEqText(const QByteArray& bytes, EqImportData* out, EqImportProblem* problem) {
    // ReadEqFile reads one byte over the limit, so an oversized file always fails here.
    if (bytes.size() > kMaxEqFileBytes) {
        return Fail(problem, EqImportError::kTooLarge, 0,
                    QStringLiteral("larger than %1 bytes").arg(kMaxEqFileBytes));
    }
    bool decoded = false;
    const QString text = Decode(bytes, &decoded);
    if (!decoded) return Fail(problem, EqImportError::kUnknownFormat, 0, QStringLiteral("not a text file"));

    EqTextReader reader;
    // Splitting on '\n' leaves a trailing '\r' on each line, and trimming below removes it.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const Failure failure = reader.ReadLine(line);
        if (failure.code != EqImportError::kNone)
            return Fail(problem, failure.code, int(n) + 1, failure.detail);
    }
    EqImportData& data = reader.data;
    // Recognised lines with no filter or point, such as only a Preamp, give kNoPoints. A file with
    // nothing recognised, including one with only comments, is reported as empty.
    if (data.filters.empty() && data.graphic.empty()) {
        return Fail(problem, reader.recognised ? EqImportError::kNoPoints : EqImportError::kUnknownFormat, 0,
                    reader.recognised ? QStringLiteral("no filter and no graphic point")
                                      : QStringLiteral("empty file"));
    }
    *out = std::move(data);
    // On success any earlier problem the caller passed in is cleared.
    if (problem) *problem = {};
    return true;
}

bool ReadEqFile(const QString& path, EqImportData* out, EqImportProblem* problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(problem, EqImportError::kUnreadable, 0,
                    QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    }
    // One byte more than allowed tells a file that is too large without reading all of it.
    const QByteArray bytes = file.read(kMaxEqFileBytes + 1);
    // A read error is checked separately, because open can succeed while reading still fails.
    if (file.error() != QFileDevice::NoError) {
        return Fail(problem, EqImportError::kUnreadable, 0,
                    QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    }
    return ParseEqText(bytes, out, problem);
}

}  // namespace k9
