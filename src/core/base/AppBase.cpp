/*
 * Works out where the program and its per-user data live and manages the autostart desktop entry.
 * The constructor fixes the program folder, the data folder (explicit override, then K9_DATA_DIR,
 * then the XDG data home) and the effect list file, which later getters only return. Folder
 * creation failures go to the log and the caller's handler. The autostart entry is read back by
 * parsing its Exec line and written through the shared whole-file save, with every outcome passed
 * to ReportProfileWrite.
 */
#include "core/base/AppBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTextStream>

#include "core/base/Log.h"
#include "core/base/ProfileWriteFailure.h"

namespace k9 {
namespace {

// Example: XDG_DATA_HOME="data" is relative, so it is ignored and the result is the home folder
// plus "/.local/share".
QString XdgBase(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    return QDir::homePath() + fallback;
}

// Returns the trimmed text after the first colon of the first line whose trimmed key equals
// `field`; e.g. "model name\t: X" gives "X". Empty when the file cannot be read or the field is
// absent.
QString ReadFieldFromProc(const QString& file, const QString& field) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&f);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == field) return line.mid(colon + 1).trimmed();
    }
    return {};
}

bool MakeFolder(const QString& path, const QString& failureText, const CAppBase::FolderErrorHandler& onError) {
    // mkdir creates a single level, so the parent must already exist; the constructor runs mkpath
    // on the base first for that reason.
    if (QFileInfo(path).isDir() || QDir().mkdir(path)) return true;
    K9_FAIL("%s %s", qUtf8Printable(failureText), qUtf8Printable(path));
    if (onError) onError(failureText, QStringLiteral("错误"));
    return false;
}

// Desktop-entry Exec quoting: inside double quotes, ", `, $ and \ are escaped with a backslash.
QString QuoteExec(const QString& path) {
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    // Example: /opt/a"b becomes "/opt/a\"b", which ExecProgram reads back as /opt/a"b.
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Only the first Exec= line counts. Unquoted, the program is the text before the first space;
// quoted, a backslash keeps the next character and the closing quote ends it, so Exec="/opt/k
// 9/app" --x gives /opt/k 9/app.
QString ExecProgram(const QString& desktopFile) {
    QFile f(desktopFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&f);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        if (!line.startsWith(QLatin1String("Exec="))) continue;
        QString exec = line.mid(5).trimmed();
        if (!exec.startsWith(QLatin1Char('"'))) return exec.section(QLatin1Char(' '), 0, 0);
        QString program;
        for (int i = 1; i < exec.size(); ++i) {
            if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size()) {
                program += exec[++i];
            } else if (exec[i] == QLatin1Char('"')) {
                break;
            } else {
                program += exec[i];
            }
        }
        return program;
    }
    return {};
}

}  // namespace

CAppBase::CAppBase(const QString& dataDirOverride, FolderErrorHandler onFolderError) {
    m_appFolder = QFileInfo(ExecutablePath()).absolutePath();

    // A non-empty argument overrides the environment variable; both are made absolute against the
    // current directory.
    QString overrideDir = dataDirOverride.isEmpty() ? qEnvironmentVariable("K9_DATA_DIR") : dataDirOverride;
    if (!overrideDir.isEmpty()) {
        m_dataFolder = QDir(overrideDir).absolutePath();
        // mkpath creates every missing level; when it fails, MakeFolder logs the failure and tells
        // the handler.
        if (!QDir().mkpath(m_dataFolder)) {
            MakeFolder(m_dataFolder, QStringLiteral("创建NVK9MAX文件夹失败。"), onFolderError);
        }
    } else {
        const QString base = XdgBase("XDG_DATA_HOME", QStringLiteral("/.local/share"));
        // The XDG base is created silently; only the nuvora and NVK9MAX levels report a failure to
        // the handler.
        QDir().mkpath(base);
        const QString nuvora = base + QStringLiteral("/nuvora");
        MakeFolder(nuvora, QStringLiteral("创建nuvora文件夹失败。"), onFolderError);
        m_dataFolder = nuvora + QStringLiteral("/NVK9MAX");
        MakeFolder(m_dataFolder, QStringLiteral("创建NVK9MAX文件夹失败。"), onFolderError);
    }

    const QString dataList = m_dataFolder + QStringLiteral("/EffectList.xml");
    // A copy of the effect list in the data folder takes precedence over the one beside the
    // executable; this is checked once, at construction.
    m_effectListFile = QFile::exists(dataList) ? dataList : m_appFolder + QStringLiteral("/EffectList.xml");
}

QString CAppBase::ExecutablePath() const {
    // Without a QCoreApplication, the path comes from resolving the /proc/self/exe link.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString CAppBase::SettingsFile() const { return m_dataFolder + QStringLiteral("/NVK9MAXCFG.db"); }

const CAppBase::SysInfo& CAppBase::GetSysInfo() {
    m_sysInfo.osName = QSysInfo::prettyProductName();
    m_sysInfo.kernel = QSysInfo::kernelVersion();
    m_sysInfo.architecture = QSysInfo::currentCpuArchitecture();
    m_sysInfo.cpuName = ReadFieldFromProc(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    const QString mem = ReadFieldFromProc(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal"));
    // MemTotal reads like "16318460 kB"; its first token shifted right by 10 gives 15935 MB.
    m_sysInfo.memoryMb = static_cast<int>(mem.section(QLatin1Char(' '), 0, 0).toLongLong() >> 10);
    K9_FAIL("%s", qUtf8Printable(Banner(m_sysInfo, QLatin1String(kVersion))));
    return m_sysInfo;
}

QString CAppBase::Banner(const SysInfo& info, const QString& version) {
    return QStringLiteral(
               "\n===============================\nOS:%1  kernel:%2  %3\nCPU:%4\nMemory:%5MB\nver:%6\n"
               "===============================\n")
        .arg(info.osName, info.kernel, info.architecture, info.cpuName)
        .arg(info.memoryMb)
        .arg(version);
}

QString CAppBase::AutostartFile() {
    return XdgBase("XDG_CONFIG_HOME", QStringLiteral("/.config")) + QStringLiteral("/autostart/NVK9MAX.desktop");
}

bool CAppBase::IsAutoRun() const {
    const QString self = ExecutablePath();
    // The user's entry is checked before the system-wide one; a match needs the same program path,
    // ignoring case.
    for (const QString& file : {AutostartFile(), QStringLiteral("/etc/xdg/autostart/NVK9MAX.desktop")}) {
        const QString program = ExecProgram(file);
        if (!program.isEmpty() && program.compare(self, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool CAppBase::SetAutoRun(bool on) const {
    // The entry is a settings file like the others: written whole or not at all, and a failure
    // (full disk, read-only folder) reaches the user through the settings-write report.
    const QString file = AutostartFile();
    if (!on) {
        QFile entry(file);
        // A missing entry already means off, so it counts as success, reported with zero bytes.
        const bool ok = !entry.exists() || entry.remove();
        ReportProfileWrite(file, ok, 0, entry.errorString());
        return ok;
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        ReportProfileWrite(file, false, 0, QStringLiteral("cannot create %1").arg(folder));
        return false;
    }
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\nType=Application\nName=K9 Max\nExec=%1\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(QuoteExec(ExecutablePath()));
    const QByteArray bytes = entry.toUtf8();
    QString error;
    const bool ok = SaveFileWhole(file, bytes, &error);
    ReportProfileWrite(file, ok, bytes.size(), error);
    return ok;
}

}  // namespace k9
