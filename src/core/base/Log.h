#pragma once
// The program's diagnostic log line: message, function, source file and line ("%s %s %s:%d").
// Lines go to stderr and to a size-capped log file in the data folder (one rotation). Safe to call
// from any thread; each call formats into its own buffer.

#include <functional>
#include <string>

namespace k9 {

enum LogLevel : int {
    kLogTrace = 1,    // routine traces
    kLogFailure = 4,  // failures and the system banner
};

// Formats and writes one line. `function` is a plain "Class::Function" name; `file` a source path.
void LogLine(int level, const char* function, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// Turns __PRETTY_FUNCTION__ into "Class::Function" (no return type, no arguments).
std::string ShortFunctionName(const char* prettyFunction);

// Opens (appending) the log file; when it grows past maxBytes it is renamed to "<path>.1" and a new
// one is started. An empty path stops writing to a file.
void SetLogFile(const std::string& path, long long maxBytes = 2 * 1024 * 1024);

// Lines below this level are not written to stderr (the file gets every line). Default: 1.
void SetLogStderrLevel(int level);

// Observers see every formatted line (without the newline); used by tests and by `--trace`-like
// diagnostics. Returns a token for RemoveLogObserver.
using LogObserver = std::function<void(int level, const std::string& line)>;
int AddLogObserver(LogObserver observer);
void RemoveLogObserver(int token);

}  // namespace k9

#define K9_LOG(level, ...) \
    ::k9::LogLine((level), ::k9::ShortFunctionName(__PRETTY_FUNCTION__).c_str(), __FILE__, __LINE__, __VA_ARGS__)
#define K9_TRACE(...) K9_LOG(::k9::kLogTrace, __VA_ARGS__)
#define K9_FAIL(...) K9_LOG(::k9::kLogFailure, __VA_ARGS__)
