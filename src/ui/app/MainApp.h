#pragma once
// The application object: drives the process through its phases (single-instance check, closing
// the sibling firmware tool, crash reports, InitInstance, Run, ExitInstance), owns the settings, the
// card connection (workspace, device builder and manager, protocol), the hidden window with the
// tray icon and the window switcher with the main window, and receives card arrivals and removals.
//
// One object per process, created on the UI thread after the QApplication and destroyed before it.
// Everything here runs on the UI thread.

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

#include "core/base/AppBase.h"
#include "core/base/Settings.h"
#include "core/device/IDevicePnpNotificationReceiver.h"
#include "core/hotkey/HotkeyRegistry.h"
#include "core/sound/MoodConfig.h"
#include "core/sound/SoundLoadFlag.h"
#include "ui/app/AppOptions.h"

class QLockFile;
class QTranslator;
class QWidget;
class CSingleInstance;

namespace k9 {

class CCardConnection;
class CCardStack;
class CTuningHistory;
class CDeviceNotification;
class CHidDeviceBuilder;
class CMainDlg;
class CMainHideWnd;
class CNvAudioProtocol;
class CWorkSpace;
class CardSimulator;
class CardSimulatorActivity;
class CloudSimulator;
class ICommDeviceMgmt;
class CWindowSwitcher;
class CRemoteApi;
class CRemoteServer;

class CMainApp : public IDevicePnpNotificationReceiver, public CAppBase {
  public:
    explicit CMainApp(AppOptions options);
    ~CMainApp() override;
    CMainApp(const CMainApp&) = delete;
    CMainApp& operator=(const CMainApp&) = delete;

    // The application object of this process, or null outside its lifetime.
    static CMainApp* Instance();

    // The entry point's sequence; returns the process exit code (0 for a later start that handed
    // over to the first one, -1 when initialisation failed, 2 for a switch without its value).
    int Main();

    // Settings, translation, look, system banner, card connection. False when the interface
    // resources are missing or the workspace cannot be created.
    bool InitInstance();
    // StartRun + the event loop + EndRun. Returns the event loop's exit code.
    int Run();
    // The run phase without the event loop (tests drive the loop themselves): hidden window and
    // tray icon, window switcher, request to create the main window.
    bool StartRun();
    void EndRun();
    int ExitInstance();

    // IDevicePnpNotificationReceiver
    void OnDevicePnp(bool removed, const QString& devicePath) override;

    // The card as the frame sees it (MainAppDevice.cpp).
    bool IsCardConnected() const;
    // The workspace holds the card's state (the pages may be used).
    bool IsCardReady() const;
    // Device information (command 0x92) on the card worker: `done` gets the 64-byte reply later on
    // the thread of `context` (ok false: not answered). False (nothing asked) without a card.
    bool QueryDeviceInfo(QObject* context, std::function<void(bool ok, const unsigned char* reply)> done);
    // Sends what is still pending, saves the current state and closes the card session (the main
    // window's destroy path). Nothing waits for the card.
    void CloseCardSession();
    // The main window that receives the workspace's events and the upload progress (null: none).
    void AttachMainWindow(QObject* window);

    // The card link; null before InitInstance.
    CWorkSpace* WorkSpace() const;
    CTuningHistory* TuningHistory() const;
    ICommDeviceMgmt* DeviceMgmt() const { return m_deviceMgr; }
    CHidDeviceBuilder* DeviceBuilder() const;
    // The protocol object, or null while no workspace exists.
    CNvAudioProtocol* GetProtocol() const;
    // The simulated card of `--simulate` (null otherwise): tests unplug and re-plug it.
    CardSimulator* Simulator() const { return m_simulator.get(); }
    // Pause after a removal (200 ms; tests shorten it).
    void SetRemovalPauseMs(int ms);

    CSettings& Settings() { return m_settings; }
    CWindowSwitcher& Switcher() { return *m_switcher; }
    CMainHideWnd* HideWnd() const { return m_hideWnd.get(); }
    // Every global hotkey of the program (effects and sound pads) and the hotkey switch.
    CHotkeyRegistry& Hotkeys() { return m_hotkeys; }
    // The sound pad store ("NVK9MAXMOODCFG.ini"), loaded by InitInstance.
    MoodConfig& Mood() { return m_mood; }
    CMainDlg* MainDlg() const;
    const AppOptions& Options() const { return m_options; }

    // Set while sounds are being loaded into the card; the tray's Exit is refused meanwhile.
    void SetLoadingSounds(bool on) { m_loadingSounds = on; }
    bool IsLoadingSounds() const { return m_loadingSounds || k9::IsLoadingSounds(); }

    // Ends the event loop (posted, like the system's quit message).
    void RequestQuit(int code = 0);
    bool IsQuitRequested() const { return m_quitRequested; }

    // "cn" or "en": the translation installed at start.
    const QString& Language() const { return m_language; }

    // The theme, the window styles and the CJK-capable font on the whole application. False when
    // the window's style sheet is missing.
    static bool ApplyLook();

    // Shows the firmware upgrade dialog modally with no parent (MainAppCloud.cpp); returns 0.
    int ShowUpgradeDialog();
    // The simulated cloud service of `--simulate` (null otherwise).
    CloudSimulator* CloudSim() const { return m_cloudSimulator.get(); }

    // The control API and the web remote (MainAppRemote.cpp). The Unix socket is served while the
    // program runs as the one instance; the web port follows "Remote"/"Enabled" or --remote.
    bool IsWebRemoteOn() const;
    // Opens or closes the web port and remembers the choice. False when it cannot listen.
    bool SetWebRemote(bool on);
    // The addresses to open the remote at (the LAN one carries the pairing token), for the menu.
    QString WebRemoteText() const;
    CRemoteServer* RemoteServer() const { return m_remoteServer.get(); }
    CRemoteApi* RemoteApi() const { return m_remoteApi.get(); }

    static QIcon AppIcon();
    static QString Title();

  private:
    bool InitUi();
    // libcurl's start-up, the service address, and the simulated service of `--simulate`.
    void InitCloud();
    // "Firmware"/"ServicePhone": the last line of the warning after a failed upgrade.
    QString ServicePhone() const;
    // Card connection (MainAppDevice.cpp): notifications, workspace, builder and manager, first
    // connection attempt; and their end.
    bool InitCardConnection();
    // After an arrival that did not connect: a card this user may not open is said, with the
    // command that opens it, as at start (once until a card connects again).
    void TellCardAccessOnArrival(const QString& devicePath);
    QString m_accessTold;
    void EndCardConnection();
    // Deletes the card stack: workspace, connection, builder (and its manager) and protocol.
    void DeleteCardLink();
    void ArmScreenshot();
    void StartRemote();
    void EndRemote();
    void OnSecondInstance(unsigned message, quintptr wParam, qintptr lParam);

    AppOptions m_options;
    CSettings m_settings;
    std::unique_ptr<CSingleInstance> m_firstGuard;
    std::unique_ptr<QLockFile> m_secondGuard;
    std::unique_ptr<QTranslator> m_translator;
    QString m_language;
    std::shared_ptr<CardSimulator> m_simulator;
    std::unique_ptr<CardSimulatorActivity> m_simActivity;  // --simulate from the command line only
    std::unique_ptr<CCardStack> m_card;
    ICommDeviceMgmt* m_deviceMgr = nullptr;  // owned by m_card
    std::unique_ptr<CloudSimulator> m_cloudSimulator;
    std::unique_ptr<CRemoteApi> m_remoteApi;
    std::unique_ptr<CRemoteServer> m_remoteServer;
    QString m_remoteToken;
    std::unique_ptr<CDeviceNotification> m_notification;
    std::unique_ptr<CWindowSwitcher> m_switcher;
    std::unique_ptr<CMainHideWnd> m_hideWnd;
    std::unique_ptr<IGlobalHotkeys> m_hotkeyBackend;
    CHotkeyRegistry m_hotkeys;
    MoodConfig m_mood;
    bool m_loadingSounds = false;
    bool m_quitRequested = false;
};

}  // namespace k9
