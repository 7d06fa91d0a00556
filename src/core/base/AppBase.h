#pragma once
// Where things live: the program's own folder, the per-user data folder and the effect list file;
// the system banner of the log; the start-with-the-desktop entry.
//
// The data folder is $XDG_DATA_HOME (default ~/.local/share) + "/nuvora/NVK9MAX"; the environment
// variable K9_DATA_DIR, or an explicit override (--data-dir), replaces it. Constructed on the UI
// thread before any worker starts.

#include <QString>

#include <functional>

namespace k9 {

class CAppBase {
public:
    // Called once for each folder that cannot be created (text, caption); the UI shows a message box.
    using FolderErrorHandler = std::function<void(const QString& text, const QString& caption)>;

    struct SysInfo {
        QString osName;        // distribution, e.g. "Debian GNU/Linux 12 (bookworm)"
        QString kernel;        // kernel version
        QString architecture;  // "x86_64"
        QString cpuName;
        int memoryMb = 0;
    };

    explicit CAppBase(const QString& dataDirOverride = {}, FolderErrorHandler onFolderError = {});

    const QString& AppFolder() const { return m_appFolder; }
    const QString& DataFolder() const { return m_dataFolder; }
    const QString& EffectListFile() const { return m_effectListFile; }
    QString ExecutablePath() const;
    QString SettingsFile() const;  // data folder + "/NVK9MAXCFG.db"

    // Fills the system information and logs the banner at failure level.
    const SysInfo& GetSysInfo();
    static QString Banner(const SysInfo& info, const QString& version);

    // The autostart entry ~/.config/autostart/NVK9MAX.desktop ($XDG_CONFIG_HOME honoured). A
    // system-wide entry in /etc/xdg/autostart counts too (read only).
    bool IsAutoRun() const;
    bool SetAutoRun(bool on) const;
    static QString AutostartFile();

    static constexpr const char* kVersion = "1.0.1";

private:
    QString m_appFolder;
    QString m_dataFolder;
    QString m_effectListFile;
    SysInfo m_sysInfo;
};

}  // namespace k9
