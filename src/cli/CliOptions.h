#pragma once
// The command line of k9ctl: global options anywhere on the line, then a command and its
// arguments.

#include <QString>
#include <QStringList>

namespace k9 {

enum class ExitCode : int {
    kOk = 0,
    kFailure = 1,  // the command failed (message on stderr)
    kUsage = 2,    // the command line is wrong
    kNoCard = 3,   // no card connected ("未连接设备")
};

struct CliOptions {
    bool simulate = false;
    bool trace = false;
    bool json = false;
    bool help = false;
    QString dataDir;
    int target = 0;  // upload-effect --target
    bool targetGiven = false;
    QString command;
    QStringList args;
};

// False with a message when an option is unknown or lacks its value; a missing command is left
// to the caller.
bool ParseCliOptions(const QStringList& arguments, CliOptions* options, QString* error);

// Strict decimal integer (no trailing text).
bool ParseInt(const QString& text, int* value);

QString CliUsage();

}  // namespace k9
