// k9ctl: reads and changes the K9 Max sound card from the command line.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "cli/CliCloudCommands.h"
#include "cli/CliCommands.h"
#include "cli/CliEqCommands.h"
#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "core/base/Log.h"
#include "core/base/ProfileWriteFailure.h"
#include "remote/RemoteClient.h"

using namespace k9;

namespace {

int Exit(ExitCode code, const QString& message) {
    if (!message.isEmpty()) std::fprintf(stderr, "k9ctl: %s\n", qUtf8Printable(message));
    if (code == ExitCode::kUsage) std::fputs("Try 'k9ctl --help'.\n", stderr);
    return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("k9ctl"));

    CliOptions options;
    QString error;
    if (!ParseCliOptions(app.arguments().mid(1), &options, &error)) return Exit(ExitCode::kUsage, error);
    if (options.help) {
        std::fputs(CliUsage().toUtf8().constData(), stdout);
        return 0;
    }
    // Diagnostics stay off the terminal unless frames are traced as well.
    SetLogStderrLevel(options.trace ? kLogFailure : kLogFailure + 1);

    // The cloud commands need no card.
    if (IsCloudCommand(options)) {
        ExitCode cloudCode = CheckCloudCommand(options, &error);
        if (cloudCode == ExitCode::kOk) cloudCode = RunCloudCommand(options, &error);
        return Exit(cloudCode, cloudCode == ExitCode::kOk ? QString() : error);
    }
    // A settings write that failed (full disk, read-only folder) is said once; the command's own
    // outcome follows as usual.
    SetProfileWriteFailureHandler([](const ProfileWriteFailure& failure) {
        std::fprintf(stderr, "k9ctl: %s\n", qUtf8Printable(ProfileWriteFailureMessage(failure)));
    });

    CCliCommands commands(options);
    ExitCode code = commands.Check(&error);
    if (code != ExitCode::kOk) return Exit(code, error);
    if (IsEqImportDryRun(options)) return Exit(RunEqImport(options, nullptr, &error), error);

    // A running panel holds the card: the command goes through it (the simulated card of --simulate
    // is this run's own).
    if (commands.NeedsSession() && !options.simulate) {
        CRemoteClient panel;
        if (panel.Connect()) {
            if (options.trace) K9_FAIL("k9panel is running: the command goes through its control socket");
            code = commands.RunRemote(panel, &error);
            return Exit(code, code == ExitCode::kOk ? QString() : error);
        }
    }

    CCliSession session(options);
    if (!commands.NeedsSession()) return Exit(commands.ListDevices(session, &error), error);
    code = session.Open(&error);
    if (code != ExitCode::kOk) return Exit(code, error);
    code = commands.Run(session, &error);
    if (!session.Close() && code == ExitCode::kOk) {
        code = ExitCode::kFailure;
        error = QStringLiteral("a change did not reach the card");
    }
    return Exit(code, code == ExitCode::kOk ? QString() : error);
}
