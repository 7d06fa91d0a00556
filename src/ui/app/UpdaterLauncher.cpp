#include "ui/app/UpdaterLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "core/base/AppBase.h"
#include "core/base/Log.h"
#include "ui/app/AppConstants.h"

namespace k9 {

QString CUpdaterLauncher::SourcePath(const QString& appFolder) {
    return appFolder + QStringLiteral("/upgrade");
}

QString CUpdaterLauncher::TargetPath(const QString& tempFolder) {
    const QString dir = tempFolder.isEmpty() ? QDir::tempPath() : tempFolder;
    return QStringLiteral("%1/%2_upgrade").arg(dir, QStringLiteral("NVK9MAX"));
}

QStringList CUpdaterLauncher::Arguments() {
    return {QString::fromLatin1(CAppBase::kVersion), QStringLiteral("21"), QStringLiteral("NVK9MAX"),
            QString::fromLatin1(kHostWindowClass), QStringLiteral("K9MAX")};
}

CUpdaterLauncher::Result CUpdaterLauncher::Start(const QString& appFolder, const QString& tempFolder) {
    const QString target = TargetPath(tempFolder);
    // remove() deletes a link itself, never what it points to; copy() then creates a new file.
    if (QFile::exists(target) || QFileInfo(target).isSymLink()) QFile::remove(target);
    const QString source = SourcePath(appFolder);
    if (!QFile::exists(source)) {
        K9_FAIL("%s is missing", qPrintable(source));
        return Result::kMissing;
    }
    if (!QFile::copy(source, target)) {
        K9_FAIL("cannot copy %s to %s", qPrintable(source), qPrintable(target));
        return Result::kCopyFailed;
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An argument list, never a shell line: nothing in the arguments can change what runs.
    if (!QProcess::startDetached(target, Arguments())) {
        K9_FAIL("cannot start %s", qPrintable(target));
        return Result::kStartFailed;
    }
    return Result::kStarted;
}

}  // namespace k9
