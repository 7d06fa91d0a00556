#pragma once
// CFirmwareUpgrade: the upgrade task behind the firmware dialog and `k9ctl firmware`: the card's
// versions, the update check with the cloud service, the package download and reading, and the
// upgrade itself.
//
// Each stage runs on its own worker thread and reports to the receiver by posted window messages:
// 1127 (stage 1 check, 2 package, 3 upgrade; lParam 1 success / 0 failure, the message text says
// why) and 1128 (status code, value). Start* and the destructor are called from the receiver's
// thread; the accessors may be read from any thread but are meant to be read when 1127 arrives.
// The destructor asks running workers to stop and joins them: every blocking call they make is
// bounded (card exchanges 3 × 300 ms, service calls by their timeouts and the stop flag), and the
// write step's pauses end at once on the stop request.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/firmware/FirmwarePackage.h"

namespace k9 {

class ICommDeviceMgmt;

class CFirmwareUpgrade {
  public:
    // Status codes posted with 1128.
    enum Status : int {
        kStatusPrepare = 3,
        kStatusDownloading = 7,
        kStatusDownloaded = 8,
        kStatusUnpacking = 11,
        kStatusPackageRead = 12,
        kStatusConnecting = 21,
        kStatusWriting = 22,
        kStatusRange = 29,
        kStatusProgress = 30,
    };
    static constexpr int kImageBytes = 32768;  // what the write step reports per step
    static constexpr int kMaxUrlBytes = 355;   // room for the package address

    CFirmwareUpgrade();
    ~CFirmwareUpgrade();
    CFirmwareUpgrade(const CFirmwareUpgrade&) = delete;
    CFirmwareUpgrade& operator=(const CFirmwareUpgrade&) = delete;

    // Initial values; `receiver` gets the messages (it must outlive this object), `mgmt` is the
    // card link (not owned; null means no card).
    void Setup(QObject* receiver, ICommDeviceMgmt* mgmt);

    // Device information (0x92, 3 × 300 ms): firmware and hardware version texts. False with
    // "获取设备信息失败" when the card does not answer.
    bool ReadDeviceVersions();
    bool IsCardConnected() const;

    // Start the stage's worker unless one is running (then false and nothing happens).
    bool StartUpdateCheck();
    bool StartDownload();
    bool StartUpgrade();

    // Reads the package from a local file instead of the address of the update check (k9ctl's
    // --package).
    void SetLocalPackage(const QString& path);
    // The folder of the temporary package file (default: the system's temporary folder).
    void SetTempFolder(const QString& folder);
    // Pauses of the upgrade (300 ms before it, 500 ms before each step, 10 ms per progress
    // message); tests shorten them.
    void SetPauses(int startMs, int stepMs, int progressMs);

    QString Message() const;
    void ClearMessage();
    QString FirmwareVersion() const;
    QString HardwareVersion() const;
    QString LatestVersion() const;
    std::string PackageUrl() const;
    bool RetryAllowed() const { return m_retryAllowed.load(); }
    bool IsBusy() const { return m_busy.load(); }
    int SelectedStep() const { return m_selectedStep.load(); }
    // The steps of the package read last (read after stage 2 succeeded).
    const CFirmwarePackage& Package() const { return m_package; }
    // The card's firmware is lower than the latest version.
    bool UpgradeOffered() const;
    // The temporary package file of the download.
    QString TempPackagePath() const;

  private:
    void UpdateCheckProc();
    void DownloadProc();
    void UpgradeProc();
    bool RunUpgrade();
    bool WriteStep();
    bool ReadVersionsLocked(QString* firmware, QString* hardware);
    bool LoadPackageBytes(const QString& path, QByteArray* bytes);
    void SetMessage(const QString& text);
    void Post(unsigned message, uintptr_t wParam, intptr_t lParam);
    // Waits `ms` unless the stop is requested; false when stopping.
    bool Pause(int ms);
    bool Launch(std::thread& thread, void (CFirmwareUpgrade::*proc)());
    void JoinAll();

    QPointer<QObject> m_receiver;
    std::atomic<ICommDeviceMgmt*> m_mgmt{nullptr};

    mutable std::mutex m_mutex;  // guards the texts and the package fields below
    QString m_message;
    QString m_firmwareVersion = QStringLiteral("1.0");
    QString m_hardwareVersion = QStringLiteral("1.0");
    QString m_latestVersion;
    std::string m_packageUrl;
    QString m_localPackage;
    QString m_tempFolder;
    CFirmwarePackage m_package;

    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_retryAllowed{true};
    std::atomic<int> m_selectedStep{-1};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_startPauseMs{300};
    std::atomic<int> m_stepPauseMs{500};
    std::atomic<int> m_progressPauseMs{10};

    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    std::thread m_checkThread;
    std::thread m_downloadThread;
    std::thread m_upgradeThread;
};

}  // namespace k9
