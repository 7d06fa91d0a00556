/*
 * Writes one crash report per process on a fatal signal. InstallCrashDump stores the folder, the
 * program name and the local UTC offset in fixed static buffers, creates the folder, and installs
 * Handler on an alternate stack. Handler builds the file name and report with Text, which only
 * copies into fixed arrays, turns the clock plus the stored offset into a date through
 * CivilFromDays, and writes the signal and a backtrace with plain system calls before re-raising
 * the signal under its default action.
 */
#include "platform/CrashDump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace k9 {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

char g_folder[4096];
char g_program[256];
long g_utcOffset = 0;  // seconds east of UTC at install time
std::atomic<bool> g_installed{false};
std::atomic_flag g_handling = ATOMIC_FLAG_INIT;
alignas(16) char g_altStack[64 * 1024];

// Each level is created in turn by cutting the copy at every '/' after the first character; a
// level that already exists counts as success, so /tmp/a/b works when only /tmp exists.
bool MakeFolders(const char* path) {
    char buf[sizeof g_folder];
    std::strncpy(buf, path, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    for (char* p = buf + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = 0;
        if (mkdir(buf, 0700) != 0 && errno != EEXIST) return false;
        *p = '/';
    }
    return mkdir(buf, 0700) == 0 || errno == EEXIST;
}

// Signal-safe text building.
struct Text {
    char data[8192];
    size_t len = 0;
    // Text truncates silently at 8191 characters and keeps data NUL-terminated, so path.data can
    // go straight to open().
    void Add(const char* s) {
        while (*s && len + 1 < sizeof data) data[len++] = *s++;
        data[len] = 0;
    }
    // Digits are gathered least significant first, zero-padded up to width, then emitted in
    // reverse: AddNumber(7, 2) gives 07 and AddNumber(-5) gives -5. Negating in unsigned
    // arithmetic keeps the smallest long from overflowing.
    void AddNumber(long value, int width = 0) {
        char digits[24];
        int n = 0;
        bool negative = value < 0;
        unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        while (n < width) digits[n++] = '0';
        if (negative) Add("-");
        while (n) {
            char c[2] = {digits[--n], 0};
            Add(c);
        }
    }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), without locks or allocation.
void CivilFromDays(long z, long* y, unsigned* m, unsigned* d) {
    // Example: z = 0 gives era 4, day of era 135080, year of era 369, day of year 306 and mp 10,
    // so the result is day 1, month 1, year 1969 + 1 = 1970.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long yy = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yy + (*m <= 2);
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void Handler(int sig) {
    // Only the first signal to arrive writes a report; any other thread crashing meanwhile goes
    // straight to the default action.
    if (!g_handling.test_and_set()) {
        const long now = static_cast<long>(time(nullptr)) + g_utcOffset;
        long year;
        unsigned month, day;
        // Floor division keeps times before 1970 right: now = -1 gives day -1 and secs 86399, that
        // is 23:59:59.
        CivilFromDays(now / 86400 - (now % 86400 < 0), &year, &month, &day);
        const long secs = ((now % 86400) + 86400) % 86400;

        Text path;
        path.Add(g_folder);
        path.Add("/");
        path.Add(g_program);
        path.Add("_");
        path.AddNumber(year);
        path.AddNumber(month, 2);
        path.AddNumber(day, 2);
        path.AddNumber(secs / 3600, 2);
        path.AddNumber(secs / 60 % 60, 2);
        path.AddNumber(secs % 60, 2);
        path.Add(".dmp");

        MakeFolders(g_folder);
        const int fd = open(path.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            Text head;
            head.Add(g_program);
            head.Add(" crashed: ");
            head.Add(SignalName(sig));
            head.Add(" (");
            head.AddNumber(sig);
            head.Add(")\nbacktrace:\n");
            if (write(fd, head.data, head.len) < 0) {
                // Nothing more can be done inside a crash handler.
            }
            void* frames[64];
            const int n = backtrace(frames, 64);
            backtrace_symbols_fd(frames, n, fd);
            close(fd);
        }
    }
    // Restoring the default and raising again ends the process with the signal's own default
    // action, as if no handler had been set.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

bool InstallCrashDump(const std::string& folder) {
    std::string dir = folder;
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp && *tmp ? tmp : "/tmp";
    }
    // A folder too long for g_folder is refused here rather than cut off.
    if (dir.size() >= sizeof g_folder) return false;
    std::memcpy(g_folder, dir.c_str(), dir.size() + 1);

    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const char* name = "k9panel";
    if (n > 0) {
        exe[n] = 0;
        const char* slash = std::strrchr(exe, '/');
        name = slash ? slash + 1 : exe;
    }
    std::strncpy(g_program, name, sizeof g_program - 1);

    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    g_utcOffset = local.tm_gmtoff;

    if (!MakeFolders(g_folder)) return false;
    if (g_installed.exchange(true)) return true;

    // backtrace() loads its unwinder on first use; do it now, not inside the handler.
    void* warm[2];
    backtrace(warm, 2);

    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof g_altStack;
    // The alternate stack lets the handler run even when the crash is a stack overflow on the
    // installing thread.
    sigaltstack(&ss, nullptr);

    struct sigaction sa{};
    sa.sa_handler = Handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
    return true;
}

}  // namespace k9
