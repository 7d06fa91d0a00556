/*
 * Implements the eq-import command. CheckEqImport checks the argument shape and reads the file
 * before any card is opened. RunEqImport reads the same file again and fits it with FitCardEq.
 * When it has a session, it sends every band value in one SetParams call, then prints. Both paths
 * use Read, which takes FILE as the first argument that is not --dry-run. Print builds a
 * tab-separated table and a JSON object in the same loop and writes only the one that options.json
 * selects.
 */
#include "cli/CliEqCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <utility>
#include <vector>

#include "cli/CliSession.h"
#include "core/eq/EqFit.h"
#include "core/eq/EqImport.h"
#include "core/model/ParamTable.h"
#include "core/model/WorkSpace.h"

namespace k9 {

namespace {

const QString kCommand = QStringLiteral("eq-import");
const QString kDryRun = QStringLiteral("--dry-run");

// Returns the first argument other than --dry-run, so the flag may come before or after FILE. It
// is empty when only the flag was given, a case CheckEqImport refuses first.
QString FileArgument(const CliOptions& options) {
    for (const QString& a : options.args) {
        if (a != kDryRun) return a;
    }
    return {};
}

bool Read(const CliOptions& options, EqImportData* data, QString* error) {
    EqImportProblem problem;
    // On failure the path is put into the message together with the parser's own reason, so the
    // user sees which file was refused and why.
    if (ReadEqFile(FileArgument(options), data, &problem)) return true;
    *error = QStringLiteral("cannot import %1: %2").arg(FileArgument(options), problem.Text());
    return false;
}

void Print(const CliOptions& options, const EqFitResult& fit, bool applied) {
    QString text = QStringLiteral("band\tfrequency\tgain\traw\n");
    QJsonArray bands;
    for (int k = 0; k < card_eq::kBandCount; ++k) {
        const double f = card_eq::kFrequencies[size_t(k)];
        text += QStringLiteral("%1\t%2 Hz\t%3 dB\t%4\n")
                    .arg(k + 1)
                    .arg(f)
                    .arg(QString::asprintf("%+.1f", fit.gainDb[size_t(k)]))
                    .arg(fit.raw[size_t(k)]);
        // param is the parameter id that the band's raw value goes to: band 1 is kParamEqFirst,
        // band 2 is kParamEqFirst + 1, and so on, the same mapping RunEqImport sends.
        bands.append(QJsonObject{{QStringLiteral("band"), k + 1},
                                 {QStringLiteral("param"), kParamEqFirst + k},
                                 {QStringLiteral("frequency"), f},
                                 {QStringLiteral("gainDb"), fit.gainDb[size_t(k)]},
                                 {QStringLiteral("raw"), fit.raw[size_t(k)]}});
    }
    // The upper bound of the fit range is printed in kHz, so kEqFitHighHz is divided by 1000 while
    // the lower bound stays in Hz.
    text += QString::asprintf("fit error: %.2f dB RMS, %.2f dB at most (%.0f Hz-%.0f kHz)\n", fit.rmsErrorDb,
                              fit.maxErrorDb, kEqFitLowHz, kEqFitHighHz / 1000);
    text += applied ? QStringLiteral("applied to the card\n") : QStringLiteral("dry run: nothing sent\n");
    if (options.json) {
        const QJsonObject json{{QStringLiteral("bands"), bands},
                               {QStringLiteral("rmsErrorDb"), fit.rmsErrorDb},
                               {QStringLiteral("maxErrorDb"), fit.maxErrorDb},
                               {QStringLiteral("applied"), applied}};
        std::fputs(QJsonDocument(json).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        std::fputs(text.toUtf8().constData(), stdout);
    }
    std::fflush(stdout);
}

}  // namespace

ExitCode CheckEqImport(const CliOptions& options, QString* error) {
    const qsizetype dry = options.args.count(kDryRun);
    // Exactly one non-flag argument and at most one --dry-run are accepted. [FILE, --dry-run]
    // gives 2 - 1 = 1 and passes. [FILE, --dry-run, --dry-run] also gives 1 but fails on dry > 1.
    // [--dry-run] alone gives 0 and fails.
    if (options.args.size() - dry != 1 || dry > 1) {
        *error = QStringLiteral("eq-import needs FILE [--dry-run]");
        return ExitCode::kUsage;
    }
    EqImportData data;
    // The parsed data is thrown away: the read only proves the file can be used before the card is
    // touched.
    return Read(options, &data, error) ? ExitCode::kOk : ExitCode::kFailure;
}

bool IsEqImportDryRun(const CliOptions& options) {
    return options.command == kCommand && options.args.contains(kDryRun);
}

ExitCode RunEqImport(const CliOptions& options, CCliSession* session, QString* error) {
    EqImportData data;
    if (!Read(options, &data, error)) return ExitCode::kFailure;
    const EqFitResult fit = FitCardEq(data);
    // A null session means a dry run: nothing is sent, and Print reports that nothing was applied.
    if (session) {
        std::vector<std::pair<int, int>> values;
        for (int k = 0; k < card_eq::kBandCount; ++k)
            values.emplace_back(kParamEqFirst + k, fit.raw[size_t(k)]);
        // All bands go in a single SetParams call. If the workspace refuses them, nothing is
        // printed and the run fails.
        if (!session->WorkSpace().SetParams(values)) {
            *error = QStringLiteral("the equaliser values were refused");
            return ExitCode::kFailure;
        }
    }
    Print(options, fit, session != nullptr);
    return ExitCode::kOk;
}

}  // namespace k9
