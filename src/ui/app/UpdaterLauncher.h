#pragma once
// Starts the separate updater program: "upgrade" from the program's folder is copied to the
// temporary folder as "NVK9MAX_upgrade" and started detached with the argument line
// <version> 21 NVK9MAX <window class> K9MAX. The program does not wait for it.

#include <QString>
#include <QStringList>

namespace k9 {

class CUpdaterLauncher {
  public:
    enum class Result { kStarted, kMissing, kCopyFailed, kStartFailed };

    // `tempFolder` empty = the system's temporary folder.
    static Result Start(const QString& appFolder, const QString& tempFolder = {});

    static QString SourcePath(const QString& appFolder);
    static QString TargetPath(const QString& tempFolder);
    static QStringList Arguments();
};

}  // namespace k9
