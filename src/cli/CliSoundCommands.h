#pragma once
// k9ctl load-sound FILE|--builtin NAME --slot N [--volume V]: decodes an MP3 file (or a built-in
// clip), scales it by the volume (default: the sound pad volume of the data folder) and the
// system's master volume, converts and compresses it, and loads it into custom sound slot N of the
// card, as the panel's loading dialog does. Progress goes to stderr: a bar on a terminal, plain
// lines otherwise. Main thread only.

#include <QString>

#include "cli/CliOptions.h"

namespace k9 {

class CCliSession;

// Reads the arguments before the card is touched.
ExitCode CheckLoadSound(const CliOptions& options, QString* error);
ExitCode RunLoadSound(CCliSession& session, const CliOptions& options, QString* error);

}  // namespace k9
