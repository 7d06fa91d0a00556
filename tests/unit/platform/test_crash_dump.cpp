// A process that crashes leaves exactly one report, named after the program and the local time.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CrashDump.h"

namespace {

// Forks a child that installs the crash handler into the folder and then crashes. The child exits
// with 3 if installation fails, so the parent sees a normal exit rather than a signal. The raw
// waitpid status is returned for WIFSIGNALED and WTERMSIG.
int CrashChild(const QString& folder, int sig) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!k9::InstallCrashDump(folder.toStdString())) _exit(3);
        // SIGABRT is raised through abort(), the usual path for that signal; the other signals are
        // raised directly.
        if (sig == SIGABRT) abort();
        raise(sig);
        _exit(4);  // not reached
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

// Each signal gets a fresh temporary directory and a three-level folder that does not exist yet,
// so installation has to create it. The report name is the program name followed by 14 digits.
TEST(CrashDump, OneReportPerCrashInMissingFolders) {
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
        QTemporaryDir dir;
        const QString folder = dir.filePath("a/b/c");
        const int status = CrashChild(folder, sig);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the default action still ends the process";
        EXPECT_EQ(WTERMSIG(status), sig);
        const QStringList dumps = QDir(folder).entryList({"*.dmp"}, QDir::Files);
        ASSERT_EQ(dumps.size(), 1) << sig;
        EXPECT_TRUE(QRegularExpression("^test_platform_\\d{14}\\.dmp$").match(dumps[0]).hasMatch()) << qPrintable(dumps[0]);
        QFile f(QDir(folder).filePath(dumps[0]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_TRUE(text.contains("crashed")) << text.constData();
        EXPECT_TRUE(text.contains("backtrace:"));
    }
}
