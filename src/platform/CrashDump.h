#pragma once
// Crash reports: a handler for fatal signals (SEGV, BUS, ILL, FPE, ABRT) that writes exactly one
// report "<folder>/<program>_<YYYYmmddHHMMSS>.dmp" (local time) holding the signal and a backtrace,
// then lets the default action end the process. Everything the handler needs is prepared here, so
// the handler itself only makes async-signal-safe calls.

#include <string>

namespace k9 {

// Installs the handler once per process; later calls only change the folder. An empty folder means
// the system's temporary folder. Missing folder levels are created now. False when the folder
// cannot be created.
bool InstallCrashDump(const std::string& folder);

}  // namespace k9
