// The shell's smaller parts: options, language choice, window switcher, single-instance guard,
// updater start, about box.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTranslator>

#include "AppFixture.h"
#include "platform/SingleInstance.h"
#include "ui/app/AboutBox.h"
#include "ui/app/AppOptions.h"
#include "ui/app/AppTranslator.h"
#include "ui/app/ISwitchWindow.h"
#include "ui/app/SDlgInactiveClose.h"
#include "ui/app/UpdaterLauncher.h"
#include "ui/app/WindowSwitcher.h"

using k9test::WaitFor;

// ParseAppOptions gets three ways of giving a value: a separate word (--data-dir /tmp/x), a joined
// form (--screenshot=...) and a prefix form (-bUpgradeFirmware). It also gets one switch it
// doesn't know, which must be collected rather than reported as an error.
TEST(AppOptions, Switches) {
    const k9::AppOptions o = k9::ParseAppOptions({"--simulate", "--trace", "--data-dir", "/tmp/x",
                                                  "--screenshot=/tmp/s.png", "-bUpgradeFirmware", "--what"});
    EXPECT_TRUE(o.simulate);
    EXPECT_TRUE(o.simulateActivity);  // a person watches: the card moves
    // A default AppOptions keeps simulateActivity false, so only the parsed --simulate turns it on
    // above.
    EXPECT_FALSE(k9::AppOptions{}.simulateActivity);
    EXPECT_TRUE(o.trace);
    EXPECT_TRUE(o.upgradeFirmware);
    EXPECT_EQ(o.dataDir, QStringLiteral("/tmp/x"));
    EXPECT_EQ(o.screenshot, QStringLiteral("/tmp/s.png"));
    // An unrecognised switch is kept in unknown and leaves error empty.
    EXPECT_EQ(o.unknown, QStringList{QStringLiteral("--what")});
    EXPECT_TRUE(o.error.isEmpty());
    // A value-taking switch at the end of the list has nothing to take, so the parse fills error
    // instead.
    EXPECT_FALSE(k9::ParseAppOptions({"--screenshot"}).error.isEmpty());
    EXPECT_FALSE(k9::ParseAppOptions({}).upgradeFirmware);
}

// Each row gives the explicit choice, the stored setting and the system locale, and expects "cn"
// or "en" back. The rows fix the precedence: a non-empty explicit choice beats the setting. A
// recognised setting ("cn", "en" or "zh_CN", the last mapping to "cn") beats the locale. An
// unrecognised setting such as "klingon" falls back to the locale, and any locale but Chinese ends
// in "en".
TEST(AppTranslator, ChoiceOrder) {
    struct Case {
        const char* explicitChoice;
        const char* setting;
        QLocale::Language locale;
        const char* expected;
    };
    const Case cases[] = {
        {"", "", QLocale::Chinese, "cn"},        {"", "", QLocale::English, "en"},
        {"", "", QLocale::German, "en"},         {"", "en", QLocale::Chinese, "en"},
        {"", "cn", QLocale::English, "cn"},      {"", "zh_CN", QLocale::English, "cn"},
        {"", "klingon", QLocale::Chinese, "cn"}, {"cn", "en", QLocale::English, "cn"},
        {"en", "cn", QLocale::Chinese, "en"},
    };
    for (const Case& c : cases) {
        // The locale isn't printed, so the explicit choice and setting are streamed to tell a
        // failing row apart.
        EXPECT_EQ(k9::ChooseLanguage(QString::fromLatin1(c.explicitChoice), QString::fromLatin1(c.setting),
                                     QLocale(c.locale)),
                  QString::fromLatin1(c.expected))
            << c.explicitChoice << "/" << c.setting;
    }
}

// A null translator from InstallTranslation means that language's embedded translation could not
// be loaded.
TEST(AppTranslator, BothTranslationsAreEmbedded) {
    for (const char* lang : {"cn", "en"}) {
        std::unique_ptr<QTranslator> t = k9::InstallTranslation(QString::fromLatin1(lang));
        ASSERT_NE(t, nullptr) << lang;
        // Removed at once so that the next language is looked up with only its own translator
        // installed.
        QCoreApplication::removeTranslator(t.get());
    }
    std::unique_ptr<QTranslator> en = k9::InstallTranslation(QStringLiteral("en"));
    // With the English translation installed, a Chinese source text is translated and an English
    // source text comes back unchanged.
    EXPECT_EQ(QCoreApplication::translate("mainWindow", "话筒音量"), QStringLiteral("Mic volume"));
    EXPECT_EQ(QCoreApplication::translate("main_menu", "Exit"), QStringLiteral("Exit"));
    QCoreApplication::removeTranslator(en.get());
    std::unique_ptr<QTranslator> cn = k9::InstallTranslation(QStringLiteral("cn"));
    // The same context and source now give the Chinese text, so the result follows whichever
    // translator is installed.
    EXPECT_EQ(QCoreApplication::translate("main_menu", "Exit"), QStringLiteral("退出"));
    EXPECT_EQ(QCoreApplication::translate("mainWindow", "Save as mp3"), QStringLiteral("另存为mp3"));
    QCoreApplication::removeTranslator(cn.get());
}

namespace {

// Test double that counts Create and DestroyWnd calls and owns the widget it hands out, so a test
// can drop that widget directly to mimic a window that went away.
class FakeSwitchWindow : public k9::ISwitchWindow {
  public:
    bool Init() override { return true; }
    QWidget* Create() override {
        ++created;
        // Each Create replaces any earlier widget, so the created count separates a rebuild from a
        // reuse.
        window = std::make_unique<QWidget>();
        return window.get();
    }
    void DestroyWnd() override {
        ++destroyed;
        window.reset();
    }
    // Null once window has been reset, which the switcher reads as the window being gone.
    QWidget* GetHostWnd() const override { return window.get(); }
    int created = 0;
    int destroyed = 0;
    std::unique_ptr<QWidget> window;
};

}  // namespace

// A request doesn't switch at once: it arms the switcher's timer, and the switch runs when that
// fires.
TEST(WindowSwitcher, PendingSwitchRunsOnceAfterItsTimer) {
    k9::CWindowSwitcher switcher;
    auto owned = std::make_unique<FakeSwitchWindow>();
    // The fake is read through this pointer after ownership moves into the switcher.
    FakeSwitchWindow* w = owned.get();
    switcher.Register(0, std::move(owned));
    switcher.RequestSwitch(0);
    switcher.RequestSwitch(0);  // a repeated request while pending restarts the same timer
    EXPECT_TRUE(switcher.IsSwitchPending());
    EXPECT_EQ(switcher.Timer().interval(), 300);
    EXPECT_TRUE(switcher.Timer().isActive());
    // Nothing is created before the timer fires, so the count is still zero right after the
    // requests.
    EXPECT_EQ(w->created, 0);
    // Two seconds leaves ample room over the 300 ms interval, and a count of exactly one shows the
    // two requests became one switch.
    ASSERT_TRUE(WaitFor([w] { return w->created > 0; }, 2000));
    EXPECT_EQ(w->created, 1);
    EXPECT_FALSE(switcher.IsSwitchPending());
    EXPECT_EQ(switcher.CurrentHostWnd(), w->window.get());

    switcher.RequestSwitch(0);  // the window exists: nothing to do
    EXPECT_FALSE(switcher.IsSwitchPending());

    w->window.reset();  // its native window went away: a request rebuilds it
    switcher.RequestSwitch(0);
    EXPECT_TRUE(switcher.IsSwitchPending());
    EXPECT_EQ(switcher.CurrentHostWnd(), nullptr);
    // Runs the queued switch now instead of waiting for the timer, which brings created to 2.
    switcher.PerformPendingSwitch();
    EXPECT_EQ(w->created, 2);
    switcher.ReleaseAll();
}

// Both guards share one id and one folder, so they contend for the same lock.
TEST(SingleInstance, SecondGuardInTheSameFolderIsRefused) {
    QTemporaryDir dir;
    CSingleInstance first(QStringLiteral("{TEST-GUID}"), dir.path());
    ASSERT_TRUE(first.Acquire());
    CSingleInstance second(QStringLiteral("{TEST-GUID}"), dir.path());
    EXPECT_FALSE(second.Acquire());
    first.Release();
    EXPECT_TRUE(second.Acquire());  // once let go, the next start owns it
}

// Starting "true" and waiting for it to finish gives a pid whose process has already ended. A lock
// naming that pid must not block the next guard.
TEST(SingleInstance, LockOfADeadProcessIsTakenOver) {
    QTemporaryDir dir;
    CSingleInstance guard(QStringLiteral("{TEST-GUID}"), dir.path());
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QFile lock(guard.LockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock holds the pid, the program name and the host name, one per line. The host name is
    // this machine's, so the entry reads as a local process.
    lock.write(QByteArray::number(pid) + "\nk9panel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    EXPECT_TRUE(guard.Acquire());
}

// The bad payloads are: no fields, two fields, a non-numeric field, and 200 bytes with no newline.
// The guard must close each connection without emitting MessageReceived. The good payload is three
// space-separated numbers ended by a newline.
TEST(SingleInstance, MalformedRequestsAreDropped) {
    QTemporaryDir dir;
    CSingleInstance guard(QStringLiteral("{TEST-GUID}"), dir.path());
    ASSERT_TRUE(guard.Acquire());
    QSignalSpy spy(&guard, &CSingleInstance::MessageReceived);
    for (QByteArray bad :
         {QByteArray("hello\n"), QByteArray("1125 5\n"), QByteArray("1125 x 0\n"), QByteArray(200, 'a')}) {
        QLocalSocket s;
        s.connectToServer(guard.SocketPath());
        ASSERT_TRUE(s.waitForConnected(1000));
        s.write(bad);
        s.flush();
        // The wait's own result is ignored; the next line checks the state so that its failure
        // message can print the payload.
        WaitFor([&s] { return s.state() == QLocalSocket::UnconnectedState; }, 1000);
        EXPECT_EQ(s.state(), QLocalSocket::UnconnectedState) << bad.constData();
    }
    EXPECT_EQ(spy.count(), 0);
    QLocalSocket good;
    good.connectToServer(guard.SocketPath());
    ASSERT_TRUE(good.waitForConnected(1000));
    good.write("1125 5 0\n");
    good.flush();
    ASSERT_TRUE(WaitFor([&spy] { return spy.count() == 1; }));
    // From "1125 5 0" the first number becomes the first signal argument and the second becomes a
    // pointer-sized value.
    EXPECT_EQ(spy[0][0].toUInt(), 1125u);
    EXPECT_EQ(spy[0][1].value<quintptr>(), quintptr(5));
}

// Only a stale copy exists in the temp folder and there is no updater in the app folder. Start
// must report kMissing and also delete that copy.
TEST(UpdaterLauncher, MissingUpdaterCopiesNothing) {
    QTemporaryDir app, tmp;
    QFile stale(k9::CUpdaterLauncher::TargetPath(tmp.path()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(k9::CUpdaterLauncher::Start(app.path(), tmp.path()), k9::CUpdaterLauncher::Result::kMissing);
    EXPECT_FALSE(QFile::exists(k9::CUpdaterLauncher::TargetPath(tmp.path())));  // the old copy is gone too
}

// The updater here is a shell script that writes its arguments to args.txt. That shows both the
// copy made in the temp folder and the exact argument line Start passes to it.
TEST(UpdaterLauncher, CopiesAndStartsWithTheArgumentLine) {
    QTemporaryDir app, tmp;
    const QString out = tmp.path() + QStringLiteral("/args.txt");
    QFile script(k9::CUpdaterLauncher::SourcePath(app.path()));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$@\" > \"" + out.toUtf8() + "\"\n");
    script.close();
    EXPECT_EQ(k9::CUpdaterLauncher::Start(app.path(), tmp.path()), k9::CUpdaterLauncher::Result::kStarted);
    EXPECT_TRUE(QFile::exists(k9::CUpdaterLauncher::TargetPath(tmp.path())));
    // Start doesn't wait for the launched copy, so the test polls until the script has written its
    // file.
    ASSERT_TRUE(WaitFor([&out] { return QFileInfo(out).size() > 0; }, 5000));
    QFile args(out);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll().trimmed(),
              QByteArray("1.0.1 21 NVK9MAX {968AF726-BF8B-4A77-A4B7-75BFD2D336BD} K9MAX"));
}

// QPointer becomes null when the box is deleted, which is how the close is observed.
// ShouldCloseOnDeactivate must say no for the frame's centre and yes for a point 10 px beyond its
// bottom-right corner.
TEST(AboutBox, ClosesWhenDeactivatedOutsideOrByItsButton) {
    QPointer<k9::SDlgInactiveClose> box = k9::ShowAbout();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size(), QSize(320, 150));
    const QRect r = box->frameGeometry();
    EXPECT_FALSE(box->ShouldCloseOnDeactivate(r.center()));
    EXPECT_TRUE(box->ShouldCloseOnDeactivate(r.bottomRight() + QPoint(10, 10)));
    // The close button must delete the box, not just hide it, for the QPointer wait below to
    // succeed.
    box->findChild<QAbstractButton*>(QStringLiteral("btn_close"))->click();
    EXPECT_TRUE(WaitFor([&box] { return box.isNull(); }));
}
