/*
 * Formats diagnostic lines and sends each one to stderr, to a size-capped log file and to
 * registered observers, all through one process-wide state behind a single mutex. LogLine builds
 * the text outside the lock and then writes it under the lock, so lines from different threads
 * never interleave. SetLogFile must run before anything reaches a file, and it seeds the byte
 * count from the file's current size. Observers run while the non-recursive mutex is held, so an
 * observer must not call back into these functions.
 */
#include "core/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace k9 {
namespace {

// vsnprintf truncates longer messages to 10239 characters and still ends them with a NUL.
constexpr size_t kLineBufferSize = 10240;

struct LogState {
    std::mutex mutex;  // guards everything below
    std::FILE* file = nullptr;
    std::string path;
    // A cap of 0 or less turns rotation off; `written` counts bytes since the file was opened or
    // last rotated.
    long long maxBytes = 0;
    long long written = 0;
    int stderrLevel = kLogTrace;
    // Tokens start at 1 and only grow, so a token is never handed out twice in one run.
    int nextToken = 1;
    std::map<int, LogObserver> observers;
};

LogState& State() {
    static LogState state;
    return state;
}

// The caller holds the mutex. Only one earlier generation is kept under "<path>.1". If reopening
// fails, `file` stays null and file output stops until SetLogFile is called again.
void RotateLocked(LogState& s) {
    std::fclose(s.file);
    s.file = nullptr;
    const std::string old = s.path + ".1";
    std::rename(s.path.c_str(), old.c_str());
    s.file = std::fopen(s.path.c_str(), "w");
    s.written = 0;
}

}  // namespace

std::string ShortFunctionName(const char* pretty) {
    // "virtual bool ns::CClass::Func(int) const" -> "CClass::Func"; lambdas keep their enclosing name.
    std::string s(pretty ? pretty : "");
    // Text with no '(' is returned unchanged, so a null input gives an empty name.
    size_t paren = s.find('(');
    if (paren == std::string::npos) return s;
    // Skip a leading "{lambda" frame: use the text before the first '(' that follows a name.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < paren; ++i) {
        char c = s[i];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        // Spaces inside template brackets are ignored, so in "std::map<int, int> ns::A::f()" the
        // name starts at "ns::A::f".
        if (c == ' ' && depth == 0) start = i + 1;
    }
    std::string name = s.substr(start, paren - start);
    // Drop namespaces but keep the class: the last two components.
    size_t last = name.rfind("::");
    // The last > 0 test keeps `last - 1` from underflowing. With a single "::", as in "ns::f",
    // prev is npos and the name is kept whole.
    if (last != std::string::npos && last > 0) {
        size_t prev = name.rfind("::", last - 1);
        if (prev != std::string::npos) name = name.substr(prev + 2);
    }
    while (!name.empty() && (name[0] == '*' || name[0] == '&')) name.erase(0, 1);
    return name;
}

void LogLine(int level, const char* function, const char* file, int line, const char* fmt, ...) {
    char message[kLineBufferSize];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);

    const char* source = file ? file : "";
    // Only the part after the first "/src/" is kept, e.g. ".../src/core/base/Log.cpp" becomes
    // "core/base/Log.cpp".
    if (const char* src = std::strstr(source, "/src/")) source = src + 5;

    std::string text = message;
    text += ' ';
    text += function ? function : "";
    text += ' ';
    text += source;
    text += ':';
    text += std::to_string(line);

    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (level >= s.stderrLevel) std::fprintf(stderr, "%s\n", text.c_str());
    if (s.file) {
        // The newline is counted too. Rotation happens after the line that crosses the cap, so the
        // file can pass maxBytes by one line.
        int n = std::fprintf(s.file, "%s\n", text.c_str());
        std::fflush(s.file);
        if (n > 0) s.written += n;
        if (s.maxBytes > 0 && s.written > s.maxBytes) RotateLocked(s);
    }
    for (const auto& [token, observer] : s.observers) observer(level, text);
}

void SetLogFile(const std::string& path, long long maxBytes) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path = path;
    s.maxBytes = maxBytes;
    s.written = 0;
    if (path.empty()) return;
    // Append mode keeps earlier lines. If the open fails, lines still reach stderr and observers.
    s.file = std::fopen(path.c_str(), "a");
    if (s.file) {
        std::fseek(s.file, 0, SEEK_END);
        // A file already past the cap on opening is rotated at once.
        s.written = std::ftell(s.file);
        if (s.maxBytes > 0 && s.written > s.maxBytes) RotateLocked(s);
    }
}

void SetLogStderrLevel(int level) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.stderrLevel = level;
}

int AddLogObserver(LogObserver observer) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    int token = s.nextToken++;
    s.observers.emplace(token, std::move(observer));
    return token;
}

void RemoveLogObserver(int token) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.observers.erase(token);
}

}  // namespace k9
