#include "core/base/ProfileWriteFailure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <map>
#include <mutex>

#include "core/base/Log.h"

namespace k9 {

namespace {

struct FailureState {
    std::mutex mutex;
    std::function<void(const ProfileWriteFailure&)> handler;
    std::map<QString, bool> failing;  // path → its last write failed (and was reported)
};

FailureState& State() {
    static FailureState state;
    return state;
}

}  // namespace

bool SaveFileWhole(const QString& path, const QByteArray& bytes, QString* error) {
    // The explicit flush matters: QSaveFile's commit does not notice a buffered write failing on a
    // full disk, and would put an empty or cut file in place of the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (file.commit()) return true;
    if (error) *error = file.errorString();
    return false;
}

ProfileWriteFailure::Cause SaveFailureCause(const QString& path, qint64 size) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QStorageInfo storage(folder);
    storage.refresh();
    if (storage.isValid() && storage.isReadOnly()) return ProfileWriteFailure::Cause::kReadOnly;
    // A block or two of slack: the new file is written beside the old one.
    if (storage.isValid() && storage.bytesAvailable() < size + 8192)
        return ProfileWriteFailure::Cause::kDiskFull;
    // Mode bits do not tell for every user (root, ACLs): try to create a file there.
    QTemporaryFile probe(folder + QStringLiteral("/.k9-write-probe-XXXXXX"));
    if (!probe.open() || (info.exists() && !QFile(path).open(QIODevice::ReadWrite)))
        return ProfileWriteFailure::Cause::kReadOnly;
    return ProfileWriteFailure::Cause::kOther;
}

void ReportProfileWrite(const QString& path, bool ok, qint64 size, const QString& error) {
    FailureState& state = State();
    std::function<void(const ProfileWriteFailure&)> handler;
    ProfileWriteFailure failure;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        bool& failing = state.failing[path];
        const bool fresh = !ok && !failing;
        failing = !ok;
        if (ok) state.failing.erase(path);
        if (!fresh) return;
        handler = state.handler;
    }
    failure.path = path;
    failure.cause = SaveFailureCause(path, size);
    failure.reason = error;
    K9_FAIL("settings not saved to %s (%s)", qUtf8Printable(path), qUtf8Printable(error));
    if (handler) handler(failure);
}

void SetProfileWriteFailureHandler(std::function<void(const ProfileWriteFailure&)> handler) {
    FailureState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.handler = std::move(handler);
    state.failing.clear();
}

QString ProfileWriteFailureMessage(const ProfileWriteFailure& failure) {
    const QString name = QDir::toNativeSeparators(failure.path);
    switch (failure.cause) {
        case ProfileWriteFailure::Cause::kDiskFull:
            return QCoreApplication::translate("settingsWrite",
                                               "无法保存设置：磁盘已满。\n文件“%1”保持原样，"
                                               "请释放磁盘空间后重试。")
                .arg(name);
        case ProfileWriteFailure::Cause::kReadOnly:
            return QCoreApplication::translate("settingsWrite",
                                               "无法保存设置：文件夹是只读的。\n文件“%1”保持原样，"
                                               "请检查文件夹的写入权限。")
                .arg(name);
        case ProfileWriteFailure::Cause::kOther:
            break;
    }
    return QCoreApplication::translate("settingsWrite", "无法保存设置（%2）。\n文件“%1”保持原样。")
        .arg(name, failure.reason);
}

}  // namespace k9
