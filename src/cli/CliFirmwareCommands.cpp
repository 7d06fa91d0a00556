/*
 * Runs the firmware check and upgrade commands by driving a CFirmwareUpgrade task without a
 * window. The task reports through window-message events sent to a StageWaiter. The waiter runs a
 * local event loop for each stage, writes status lines and progress to stderr, and returns the
 * stage's result. RunFirmwareCommand connects the cloud service and reads the card's versions. It
 * then waits on stage 1 (update check, skipped with a local package), stage 2 (download or local
 * package) and stage 3 (writing). Any failed stage becomes an error built from the task's message.
 * Results go to stdout as text or JSON through Print.
 */
#include "cli/CliFirmwareCommands.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <memory>

#include "cli/CliCloudCommands.h"
#include "cli/CliSession.h"
#include "core/base/WindowMessage.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/firmware/FirmwareUpgrade.h"
#include "sim/CloudSimulator.h"

namespace k9 {

namespace {

// Receives the task's messages and runs a local loop until a stage ends.
class StageWaiter : public QObject {
  public:
    // Progress is redrawn in place with carriage returns only when stderr is a terminal; otherwise
    // plain lines are written.
    explicit StageWaiter(CFirmwareUpgrade& task) : m_task(task), m_tty(isatty(STDERR_FILENO) != 0) {}

    // Runs the loop until stage `stage` reports; its result.
    bool Wait(int stage) {
        m_stage = stage;
        // The result is reset before each wait, so a loop that ends without this stage's message
        // reports failure.
        m_result = -1;
        m_loop.exec();
        return m_result == 1;
    }

    bool event(QEvent* e) override {
        // Events other than window messages go to the base class. Every window message is consumed
        // here, whether or not it is used.
        if (e->type() != WindowMessageEvent::Type()) return QObject::event(e);
        const auto* m = static_cast<WindowMessageEvent*>(e);
        // Only the stage being waited on ends the loop, and stage messages for other stages are
        // dropped. An LParam of 1 counts as success.
        if (m->Message() == kMsgUpgradeStage && static_cast<int>(m->WParam()) == m_stage) {
            // Ends the redrawn progress line, so the next output starts on a line of its own.
            if (m_tty && m_progressShown) std::fputc('\n', stderr);
            m_progressShown = false;
            m_result = static_cast<int>(m->LParam());
            m_loop.quit();
        } else if (m->Message() == kMsgUpgradeStatus) {
            Status(static_cast<int>(m->WParam()), static_cast<int>(m->LParam()));
        }
        return true;
    }

  private:
    void Status(int code, int value) {
        const auto& steps = m_task.Package().FirmwareSteps();
        switch (code) {
            case CFirmwareUpgrade::kStatusDownloading:
                Line(QStringLiteral("正在下载固件文件..."));
                break;
            case CFirmwareUpgrade::kStatusUnpacking:
                Line(QStringLiteral("正在解压文件..."));
                break;
            case CFirmwareUpgrade::kStatusConnecting:
                Line(QStringLiteral("正在连接设备..."));
                break;
            case CFirmwareUpgrade::kStatusWriting:
                // The step index from the message is checked against the package's firmware steps
                // before it is used as an index.
                if (value >= 0 && value < static_cast<int>(steps.size())) {
                    Line(QStringLiteral("正在写入固件V%1...").arg(steps[size_t(value)].version));
                }
                break;
            case CFirmwareUpgrade::kStatusRange:
                // A total of zero or less becomes 1, so the percentage below never divides by
                // zero.
                m_total = value > 0 ? value : 1;
                break;
            case CFirmwareUpgrade::kStatusProgress:
                // On a terminal one line is redrawn; elsewhere only the end of each step is written.
                if (m_tty) {
                    // 100LL keeps value * 100 from overflowing int. For example, value 512 of
                    // total 2048 prints " 25%".
                    std::fprintf(stderr, "\r%3d%%", static_cast<int>(100LL * value / m_total));
                    m_progressShown = true;
                } else if (value >= m_total) {
                    std::fputs("100%\n", stderr);
                }
                break;
            default:
                break;
        }
        std::fflush(stderr);
    }
    void Line(const QString& text) {
        if (m_tty && m_progressShown) std::fputc('\n', stderr);
        m_progressShown = false;
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    }

    CFirmwareUpgrade& m_task;
    const bool m_tty;
    bool m_progressShown = false;
    int m_total = 1;
    int m_stage = 0;
    int m_result = -1;
    QEventLoop m_loop;
};

void Print(const CliOptions& options, const QString& text, const QJsonObject& json) {
    if (options.json) {
        std::fputs(QJsonDocument(json).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        std::fputs(text.toUtf8().constData(), stdout);
    }
    std::fflush(stdout);
}

QString PackageArg(const CliOptions& options) {
    // Returns the word after --package, or an empty string when the flag is absent or is the last
    // word.
    const int i = static_cast<int>(options.args.indexOf(QStringLiteral("--package")));
    return i >= 0 && i + 1 < options.args.size() ? options.args[i + 1] : QString();
}

ExitCode Fail(QString* error, const QString& message) {
    *error = message.trimmed().isEmpty() ? QStringLiteral("固件升级失败") : message.trimmed();
    return ExitCode::kFailure;
}

}  // namespace

ExitCode CheckFirmwareCommand(const CliOptions& options, QString* error) {
    const QStringList& a = options.args;
    // Accepted shapes are check, upgrade, and upgrade --package FILE; anything else is a usage
    // error.
    if (a.size() == 1 && (a[0] == QLatin1String("check") || a[0] == QLatin1String("upgrade")))
        return ExitCode::kOk;
    if (a.size() == 3 && a[0] == QLatin1String("upgrade") && a[1] == QLatin1String("--package")) {
        // The package must be an existing regular file, and this is checked before the card is
        // opened.
        if (!QFileInfo(a[2]).isFile()) {
            *error = QStringLiteral("no such package file: %1").arg(a[2]);
            return ExitCode::kFailure;
        }
        return ExitCode::kOk;
    }
    *error = QStringLiteral("firmware needs check or upgrade [--package FILE]");
    return ExitCode::kUsage;
}

ExitCode RunFirmwareCommand(const CliOptions& options, CCliSession& session, QString* error) {
    const bool upgrade = options.args.value(0) == QLatin1String("upgrade");
    const QString package = PackageArg(options);

    std::unique_ptr<CloudSimulator> simulated;
    if (!ConnectCloudService(options, &simulated, error)) return ExitCode::kFailure;

    auto task = std::make_unique<CFirmwareUpgrade>();
    StageWaiter waiter(*task);
    // The task sends its messages to the waiter passed here, so the waiter is built before Setup.
    task->Setup(&waiter, session.Builder().GetDeviceMgmt());
    if (!task->IsCardConnected()) {
        *error = QStringLiteral("未连接设备，请先连接设备");
        return ExitCode::kNoCard;
    }
    // The versions are read before any stage runs; a failure returns the task's message.
    if (!task->ReadDeviceVersions()) return Fail(error, task->Message());

    // A local package skips the cloud update check (stage 1).
    if (package.isEmpty()) {
        task->StartUpdateCheck();
        if (!waiter.Wait(1)) return Fail(error, task->Message());
    }
    const QString serviceVersion = task->LatestVersion();
    // check stops here and prints the versions; only upgrade goes on to stage 2.
    if (!upgrade) {
        Print(options,
              QStringLiteral(
                  "card firmware\t%1\ncard hardware\t%2\nservice firmware\t%3\nupgrade offered\t%4\n")
                  .arg(task->FirmwareVersion(), task->HardwareVersion(), serviceVersion,
                       task->UpgradeOffered() ? QStringLiteral("yes") : QStringLiteral("no")),
              QJsonObject{{QStringLiteral("firmware"), task->FirmwareVersion()},
                          {QStringLiteral("hardware"), task->HardwareVersion()},
                          {QStringLiteral("latest"), serviceVersion},
                          {QStringLiteral("upgradeOffered"), task->UpgradeOffered()}});
        return ExitCode::kOk;
    }

    if (!package.isEmpty()) task->SetLocalPackage(package);
    task->StartDownload();
    if (!waiter.Wait(2)) return Fail(error, task->Message());
    // After stage 2, when the task offers no upgrade, the current version is printed and the run
    // succeeds without writing anything.
    if (!task->UpgradeOffered()) {
        Print(options, QStringLiteral("固件已经是最新 (%1)\n").arg(task->FirmwareVersion()),
              QJsonObject{{QStringLiteral("firmware"), task->FirmwareVersion()},
                          {QStringLiteral("latest"), task->LatestVersion()},
                          {QStringLiteral("upgraded"), false}});
        return ExitCode::kOk;
    }
    // The message left by earlier stages is cleared, so a stage 3 failure reports only its own
    // text.
    task->ClearMessage();
    task->StartUpgrade();
    if (!waiter.Wait(3)) {
        // When the task allows a retry, the failure is reported as a missing card with exit code
        // kNoCard.
        if (task->RetryAllowed()) {
            *error = QStringLiteral("未连接设备，请先连接设备");
            return ExitCode::kNoCard;
        }
        return Fail(error, task->Message());
    }
    Print(options, QStringLiteral("升级完成，请拔掉声卡设备的USB，然后重新插上USB，重启声卡设备。\n"),
          QJsonObject{{QStringLiteral("firmware"), task->FirmwareVersion()},
                      {QStringLiteral("latest"), task->LatestVersion()},
                      {QStringLiteral("upgraded"), true}});
    return ExitCode::kOk;
}

}  // namespace k9
