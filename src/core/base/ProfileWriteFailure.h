#pragma once
// Settings writes that did not reach the disk (ProfileFile, the autostart entry). The write itself
// fails safely (the previous file stays whole); this is how the user hears of it: every failing
// file is reported once, and again only after a write to it has succeeded in between. The panel
// shows the report in its message box, k9ctl on stderr. Thread-safe.

#include <QByteArray>
#include <QString>
#include <functional>

namespace k9 {

struct ProfileWriteFailure {
    enum class Cause {
        kDiskFull,  // the file system has no room for the new file
        kReadOnly,  // the folder (or the file) may not be written
        kOther,
    };
    QString path;
    Cause cause = Cause::kOther;
    QString reason;  // the system's error text
};

// Writes `bytes` to `path` through a temporary file and replaces the file only when every byte
// reached the disk; otherwise the previous file stays and `error` says why.
bool SaveFileWhole(const QString& path, const QByteArray& bytes, QString* error);

// Why writing `size` bytes as `path` failed, judged from the folder afterwards.
ProfileWriteFailure::Cause SaveFailureCause(const QString& path, qint64 size);

// Records the outcome of a write to `path`; a failure starting a new streak reaches the handler
// (on the writing thread: post it on, do not write settings from the handler).
void ReportProfileWrite(const QString& path, bool ok, qint64 size, const QString& error);

// Receives the failures (an empty function removes it). Failures without a handler are only logged.
void SetProfileWriteFailureHandler(std::function<void(const ProfileWriteFailure&)> handler);

// The words the user reads for a failure (translated; the panel and k9ctl share them).
QString ProfileWriteFailureMessage(const ProfileWriteFailure& failure);

}  // namespace k9
