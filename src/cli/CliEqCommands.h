#pragma once
// k9ctl eq-import FILE [--dry-run]: reads an AutoEQ or EqualizerAPO equaliser file, fits it onto
// the card's ten bands and prints the ten values with the fit error; without --dry-run it also sets
// the bands on the card (one change, sent together). A file that cannot be used is refused before
// the card is touched. Main thread only.

#include <QString>

#include "cli/CliOptions.h"

namespace k9 {

class CCliSession;

// Reads the arguments and the file before the card is touched.
ExitCode CheckEqImport(const CliOptions& options, QString* error);
// `eq-import … --dry-run` needs no card.
bool IsEqImportDryRun(const CliOptions& options);
// `session` is null for a dry run.
ExitCode RunEqImport(const CliOptions& options, CCliSession* session, QString* error);

}  // namespace k9
