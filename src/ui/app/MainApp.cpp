/*
 * Implements the application object's life cycle. Main checks the arguments and the
 * single-instance guard, then runs InitInstance (settings, sound pad store, interface, cloud, card
 * connection, remote API), Run (hidden window, hotkeys, main window through the switcher, event
 * loop) and ExitInstance. g_app points at the live object for Instance(). Settings damage and
 * write failures found by the core reach the user through queued message boxes.
 */
#include "ui/app/MainApp.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLockFile>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

#include "core/base/Log.h"
#include "core/base/ProfileDamage.h"
#include "core/base/ProfileFile.h"
#include "core/base/ProfileWriteFailure.h"
#include "core/base/WindowMessage.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/CardStack.h"
#include "core/model/WorkSpace.h"
#include "platform/CrashDump.h"
#include "platform/DeviceNotification.h"
#include "platform/GlobalHotkeys.h"
#include "platform/PulseMasterVolume.h"
#include "platform/SingleInstance.h"
#include "platform/X11WindowCloser.h"
#include "remote/RemoteApi.h"
#include "remote/RemoteServer.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorActivity.h"
#include "sim/CloudSimulator.h"
#include "ui/app/AppConstants.h"
#include "ui/app/AppTranslator.h"
#include "ui/app/BaseSwitchWindow.h"
#include "ui/app/MainDlg.h"
#include "ui/app/MainHideWnd.h"
#include "ui/app/WindowSwitcher.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/controls/Theme.h"

// The resource library is static: its initialiser must be referenced or the linker drops it.
static void InitResources() { Q_INIT_RESOURCE(k9res); }

namespace k9 {
namespace {

// Set by the constructor and cleared by the destructor only while it still points at that same
// object.
CMainApp* g_app = nullptr;

void ShowFolderError(const QString& text, const QString& caption) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;  // nobody to see it
    QMessageBox::critical(nullptr, caption, text);
}

QString RuntimeFolder() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Falls back to the system temp folder when XDG_RUNTIME_DIR is unset, empty, or names a folder
    // that does not exist.
    return !dir.isEmpty() && QDir(dir).exists() ? dir : QDir::tempPath();
}

// Returns the whole resource decoded as UTF-8. On an open failure it sets *ok to false and returns
// empty. On success *ok is left untouched, so callers set it to true first.
QString ReadResourceText(const QString& path, bool* ok) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *ok = false;
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

}  // namespace

CMainApp::CMainApp(AppOptions options)
    : CAppBase(options.dataDir, ShowFolderError),
      m_options(std::move(options)),
      m_switcher(std::make_unique<CWindowSwitcher>()) {
    g_app = this;
    SetLogStderrLevel(m_options.trace ? kLogTrace : kLogFailure);
    // Without a data folder there is no log file, and messages go only to stderr at the level
    // chosen above.
    if (!DataFolder().isEmpty()) SetLogFile((DataFolder() + QStringLiteral("/k9panel.log")).toStdString());
}

CMainApp::~CMainApp() {
    // Windows are released first, then the remote API, the simulated activity and the
    // notifications, and only then the card link. This way no notification reaches a card stack
    // that is gone.
    m_switcher->ReleaseAll();
    m_hideWnd.reset();
    EndRemote();
    m_simActivity.reset();
    EndCardConnection();
    DeleteCardLink();
    if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
    SetLogFile({});
    if (g_app == this) g_app = nullptr;
}

CMainApp* CMainApp::Instance() { return g_app; }

QIcon CMainApp::AppIcon() { return QIcon(QStringLiteral(":/icons/logo.svg")); }

QString CMainApp::Title() { return QCoreApplication::translate("mainWindow", "NuvoraK9 Max 控制面板"); }

CMainDlg* CMainApp::MainDlg() const { return qobject_cast<CMainDlg*>(m_switcher->CurrentHostWnd()); }

int CMainApp::Main() {
    // An argument parsing error ends the process with code 2 before anything else is created.
    if (!m_options.error.isEmpty()) {
        std::fprintf(stderr, "k9panel: %s\n", qPrintable(m_options.error));
        return 2;
    }
    for (const QString& arg : m_options.unknown) K9_TRACE("ignoring the argument %s", qPrintable(arg));

    if (m_options.singleInstance) {
        m_firstGuard = std::make_unique<CSingleInstance>(QString::fromLatin1(kFirstInstanceGuid));
        if (!m_firstGuard->Acquire()) {
            // Another instance runs: bring its main window up and leave without a window of our own.
            m_firstGuard->SendToFirst(kMsgUser101, kWParamActivate, 0);
            m_firstGuard.reset();
            return 0;
        }
        // Messages from later starts are forwarded to the hidden window, which handles the
        // activation.
        QObject::connect(m_firstGuard.get(), &CSingleInstance::MessageReceived, m_firstGuard.get(),
                         [this](unsigned m, quintptr w, qintptr l) { OnSecondInstance(m, w, l); });
    }
    k9platform::CloseX11WindowsByTitle(QString::fromUtf8(kFirmwareToolTitle));

    // A per-user lock in the runtime folder, named with the user id, e.g. ending in "-1000.lock"
    // for user 1000. Failing to take it is only traced.
    m_secondGuard =
        std::make_unique<QLockFile>(QStringLiteral("%1/k9panel-%2-%3.lock")
                                        .arg(RuntimeFolder(), QString::fromLatin1(kSecondInstanceGuid))
                                        .arg(static_cast<qulonglong>(getuid())));
    if (m_options.singleInstance && !m_secondGuard->tryLock(0)) K9_TRACE("second guard not taken");

    if (!InstallCrashDump(DataFolder().toStdString())) K9_FAIL("crash reports are off");

    // ExitInstance runs even when InitInstance failed, so handlers and notifications set up before
    // the failure are still removed.
    const int result = InitInstance() ? Run() : -1;
    ExitInstance();
    m_secondGuard.reset();
    return result;
}

void CMainApp::OnSecondInstance(unsigned message, quintptr wParam, qintptr lParam) {
    K9_TRACE("activated by a later start (message %u, wParam %llu)", message,
             static_cast<unsigned long long>(wParam));
    // Ignored before StartRun builds the hidden window and after EndRun deletes it.
    if (m_hideWnd) SendWindowMessage(m_hideWnd.get(), message, wParam, lParam);
}

namespace {

// A settings file the core found damaged (and kept aside): told once, when the event loop runs,
// never from inside the read or write that found it.
void TellSettingsDamage(const ProfileDamage& damage) {
    // An empty copy path means the damaged file could not be backed up, so the message says it
    // will not be overwritten.
    const QString name = QDir::toNativeSeparators(damage.path);
    const QString text =
        damage.copy.isEmpty()
            ? QCoreApplication::translate("mainApp", "设置文件“%1”已损坏，且无法备份，程序不会覆盖该文件。")
                  .arg(name)
            : QCoreApplication::translate("mainApp", "设置文件“%1”已损坏，原文件已另存为“%2”。")
                  .arg(name, QDir::toNativeSeparators(damage.copy));
    QMetaObject::invokeMethod(
        qApp, [text] { AppMessageBox(nullptr, text); }, Qt::QueuedConnection);
}

// A settings write that did not reach the disk (full, read-only): the previous file stays, and the
// user learns that the change was not kept and why.
void TellSettingsWriteFailure(const ProfileWriteFailure& failure) {
    const QString text = ProfileWriteFailureMessage(failure);
    QMetaObject::invokeMethod(
        qApp, [text] { AppMessageBox(nullptr, text); }, Qt::QueuedConnection);
}

}  // namespace

bool CMainApp::InitInstance() {
    // Installed before the first settings read, so damage found by Load itself is reported;
    // ExitInstance removes both handlers.
    SetProfileDamageHandler(TellSettingsDamage);
    SetProfileWriteFailureHandler(TellSettingsWriteFailure);
    if (!m_settings.Load(SettingsFile())) K9_FAIL("no settings file; defaults are used");
    if (!m_mood.Load(DataFolder() + QLatin1Char('/') + QLatin1String(MoodConfig::kFileName)))
        K9_FAIL("cannot read or create the sound pad configuration; the sound pads start empty");
    // In this sequence only InitUi and InitCardConnection can stop the start.
    if (!InitUi()) return false;
    InstallPulseMasterVolume();  // sounds loaded into the card follow the system's master volume
    InitCloud();
    GetSysInfo();
    if (!InitCardConnection()) return false;
    if (m_simulator && m_options.simulateActivity)
        m_simActivity = std::make_unique<CardSimulatorActivity>(m_simulator);
    // In-process tests run several application objects; only the one instance serves the API.
    if (m_options.singleInstance) StartRemote();
    return true;
}

bool CMainApp::InitUi() {
    InitResources();
    QApplication::setApplicationDisplayName(QString());
    const QString setting =
        m_settings.Profile().GetString(QStringLiteral("Settings"), QStringLiteral("Language"));
    m_language = ChooseLanguage(m_options.language, setting, QLocale::system());
    m_translator = InstallTranslation(m_language);
    // If the chosen translation cannot be installed, it falls back to "cn". If "cn" fails too, no
    // translator is left and the untranslated strings show.
    if (!m_translator && m_language != QLatin1String("cn")) {
        m_language = QStringLiteral("cn");
        m_translator = InstallTranslation(m_language);
    }
    if (!ApplyLook() || !QFile::exists(QStringLiteral(":/icons/logo.svg"))) {
        K9_FAIL("the interface resources are missing");
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
            QMessageBox::critical(nullptr, QStringLiteral("ERROR"), QStringLiteral("初始化界面资源失败"));
        }
        return false;
    }
    QApplication::setWindowIcon(AppIcon());
    QApplication::setQuitOnLastWindowClosed(false);  // the tray keeps the program alive
    return true;
}

bool CMainApp::ApplyLook() {
    // Registering the resources here too lets ApplyLook, a static member, work when called without
    // InitUi.
    InitResources();
    bool themeOk = true;
    const QString theme = ReadResourceText(QStringLiteral(":/qss/theme.qss"), &themeOk);
    // A missing theme sheet is only logged and the window sheet is used alone; a missing window
    // sheet makes ApplyLook fail.
    if (!themeOk) K9_FAIL("the controls' style sheet is missing");
    bool ok = true;
    const QString mainwnd = ReadResourceText(QStringLiteral(":/qss/mainwnd.qss"), &ok);
    if (!ok) return false;
    ui::Theme::Apply(*qApp);
    QFont font = QApplication::font();
    QStringList families = ui::Theme::FontFamilies();
    // Inserts the CJK family before the list's last entry, e.g. [A, B, C] becomes [A, B, Source
    // Han Sans SC, C].
    families.insert(families.size() - 1, QStringLiteral("Source Han Sans SC"));
    font.setFamilies(families);
    font.setPixelSize(12);
    QApplication::setFont(font);
    // The window sheet comes after the theme, so where rules of equal specificity match, the
    // window sheet's rules win.
    qApp->setStyleSheet(theme + QLatin1Char('\n') + mainwnd);
    return true;
}

int CMainApp::Run() {
    // A false StartRun skips both the event loop and EndRun and returns 0.
    if (!StartRun()) return 0;
    const int code = QCoreApplication::exec();
    EndRun();
    return code;
}

bool CMainApp::StartRun() {
    // The upgrade dialog runs modally, so the rest of the start waits until it is closed.
    if (m_options.upgradeFirmware) ShowUpgradeDialog();  // the normal start follows
    m_hideWnd = std::make_unique<CMainHideWnd>(*this);
    // From here on, activation messages from later starts have a window to reach.
    m_hideWnd->OnInitDialog();
    m_hotkeyBackend = k9platform::CreateGlobalHotkeys();
    // The registry gets the platform backend before it loads, so the hotkeys read from the sound
    // pad file can be registered with it.
    m_hotkeys.SetBackend(m_hotkeyBackend.get());
    m_hotkeys.Load(DataFolder() + QStringLiteral("/NVK9MAXMOODCFG.ini"));
    // The switcher is given a factory, not a window, so the main window is built only when the
    // switch runs.
    m_switcher->Register(kMainSwitchId, std::make_unique<CBaseSwitchWindow<CMainDlg>>(
                                            [this] { return std::make_unique<CMainDlg>(*this); }));
    QObject::connect(m_switcher.get(), &CWindowSwitcher::HostWindowCreated, m_switcher.get(), [](QWidget* w) {
        if (w) K9_TRACE("main window shown");
    });
    // Armed before the switch is requested, so the handler is already connected when the main
    // window is created.
    if (!m_options.screenshot.isEmpty()) ArmScreenshot();
    m_switcher->RequestSwitch(kMainSwitchId);
    return true;
}

void CMainApp::EndRun() {
    // Reverse of StartRun: the registry drops its backend pointer before that backend is
    // destroyed.
    m_switcher->ReleaseAll();
    m_hotkeys.SetBackend(nullptr);
    m_hotkeyBackend.reset();
    m_hideWnd.reset();
}

int CMainApp::ExitInstance() {
    // The card stack itself stays in place here; the destructor deletes it through DeleteCardLink.
    EndRemote();
    m_simActivity.reset();
    EndCardConnection();
    // Empty handlers stop later settings damage or write failures from posting message boxes.
    SetProfileDamageHandler({});
    SetProfileWriteFailureHandler({});
    return 0;
}

void CMainApp::RequestQuit(int code) {
    // Set at once, ahead of the queued exit, so IsQuitRequested answers true for the rest of this
    // turn of the loop.
    m_quitRequested = true;
    // Queued on an object of ours, so a quit still pending when this object goes away is dropped.
    QMetaObject::invokeMethod(
        m_switcher.get(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

void CMainApp::ArmScreenshot() {
    QObject::connect(m_switcher.get(), &CWindowSwitcher::HostWindowCreated, m_switcher.get(),
                     [this](QWidget* w) {
                         // A null window means the main window could not be built, so the run ends
                         // with code 1.
                         if (!w) {
                             RequestQuit(1);
                             return;
                         }
                         // One more turn of the loop so queued card events have redrawn the controls.
                         QTimer::singleShot(150, w, [this, w] {
                             // The window is rendered into a pixmap and saved as PNG at the
                             // screenshot path. The exit code is 0 only when the file was written.
                             const QPixmap shot = w->grab();
                             const bool saved = shot.save(m_options.screenshot, "PNG");
                             if (!saved) K9_FAIL("cannot write %s", qPrintable(m_options.screenshot));
                             RequestQuit(saved ? 0 : 1);
                         });
                     });
}

}  // namespace k9
