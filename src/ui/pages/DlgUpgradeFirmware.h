#pragma once
// CDlgUpgradeFirmware: the modal firmware upgrade dialog. It drives the upgrade task step by step
// (card detection, update check, package download and reading, upgrade) and shows its status,
// progress and messages, with a retry for the stage that failed.
//
// States: 1 detecting the card, 2 card found, 3 checking the service, 5 and 6 (passing), 7
// downloading, 8 package ready, 11 unpacking, 12 package read, 17 upgrading, 18 upgrade complete.
// UI thread only; the task's workers report by posted messages 1127 and 1128. Closing the dialog
// ends the modal loop at any time; destroying it stops the task's workers (each within its bound).

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace k9 {

class CFirmwareUpgrade;
class ICommDeviceMgmt;

class CDlgUpgradeFirmware : public QDialog {
    Q_OBJECT
  public:
    static constexpr const char* kInfoColor = "#FFFFFFFF";
    static constexpr const char* kErrorColor = "#c80000ff";

    // `mgmt` is the card link (not owned; null: no card). `servicePhone` ends the warning shown
    // after a failed upgrade (empty: that line is left out).
    CDlgUpgradeFirmware(ICommDeviceMgmt* mgmt, const QString& servicePhone, QWidget* parent = nullptr);
    ~CDlgUpgradeFirmware() override;

    int State() const { return m_state; }
    CFirmwareUpgrade& Task() { return *m_task; }

    // The confirmation box ("注意事项", OK and Cancel); tests answer it instead (true = OK).
    using ConfirmHook = std::function<bool(QWidget* parent, const QString& caption, const QString& text)>;
    static void SetConfirmHook(ConfirmHook hook);

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void OnDetectTimer();
    bool Detect();
    void StartUpdateCheck();
    void OnCheckSucceeded();
    void StartDownload();
    void OnUpgradeClicked();
    void StartUpgrade();
    void OnRetry();
    void OnStage(int stage, bool ok);
    // A check or version stage failed: the task's message and the retry button.
    void ShowStageFailure();
    // The version stage succeeded: the versions, and the upgrade button when one is offered.
    void ShowVersions();
    void ShowUpgradeDone();
    void ShowUpgradeFailed();
    // Status codes below 21 come from fetching and reading the package, the others from writing
    // it into the card.
    static constexpr int kFirstCardStatus = 21;
    void OnStatus(int code, int value);
    void OnPackageStatus(int code);
    void OnCardStatus(int code, int value);
    void ShowMessage(const QString& text, bool error);
    void SetExtendTop(QLabel* label, int pixels);
    void SetStatusLine(const QString& text);
    void SetProgress(int value);

    std::unique_ptr<CFirmwareUpgrade> m_task;
    QString m_servicePhone;
    int m_state = 0;
    QLabel* m_msg = nullptr;
    QLabel* m_currentAction = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_upgrade = nullptr;
    QTimer* m_detectTimer = nullptr;
};

}  // namespace k9
