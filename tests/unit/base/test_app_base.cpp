/*
 * Checks how the application base object chooses and creates its data folder, reports folder
 * failures through its error callback, picks the effect list file, switches the autostart entry
 * and builds its start banner. Each test points the XDG variables at a temporary directory through
 * EnvGuard, so the real home folders are left alone.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/base/AppBase.h"

namespace {

// Sets an environment variable for the scope of a test.
class EnvGuard {
public:
    // Reads the old value and whether the variable was set before overwriting it. qgetenv gives an
    // empty array for an unset variable, so m_had is what tells "unset" apart from "set to empty"
    // when restoring.
    EnvGuard(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    // Restores the exact prior state: the old value if the variable existed, otherwise it removes
    // the variable.
    ~EnvGuard() {
        if (m_had) qputenv(m_name, m_old); else qunsetenv(m_name);
    }

private:
    // Kept as a raw pointer, so the name must outlive the guard; every use here passes a string
    // literal.
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

}  // namespace

TEST(AppBase, FirstStartCreatesBothFolders) {
    QTemporaryDir home;
    // Set to empty so that the data folder comes from XDG_DATA_HOME, as the expected path below
    // shows.
    EnvGuard noOverride("K9_DATA_DIR", "");
    EnvGuard data("XDG_DATA_HOME", home.filePath("share").toUtf8());
    int errors = 0;
    k9::CAppBase app({}, [&](const QString&, const QString&) { ++errors; });
    // The expected path is two folder levels under XDG_DATA_HOME, and the constructor creates
    // both.
    EXPECT_EQ(app.DataFolder(), home.filePath("share/nuvora/NVK9MAX"));
    EXPECT_TRUE(QDir(app.DataFolder()).exists());
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(app.SettingsFile(), app.DataFolder() + "/NVK9MAXCFG.db");
    EXPECT_EQ(app.EffectListFile(), app.AppFolder() + "/EffectList.xml") << "no list in the data folder";
}

TEST(AppBase, FolderFailuresAreReportedOnceEachAndStartGoesOn) {
    QTemporaryDir home;
    // A plain file at the outer folder's path makes creating that folder fail, and the inner
    // folder under it then fails too.
    QFile blocker(home.filePath("share/nuvora"));
    QDir().mkpath(home.filePath("share"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    EnvGuard noOverride("K9_DATA_DIR", "");
    EnvGuard data("XDG_DATA_HOME", home.filePath("share").toUtf8());
    QStringList texts;
    k9::CAppBase app({}, [&](const QString& text, const QString& caption) {
        texts << text;
        EXPECT_EQ(caption, QStringLiteral("错误"));
    });
    // There is one message per failed level, outer first; the constructor still returns and the
    // object can be used.
    EXPECT_EQ(texts, (QStringList{"创建nuvora文件夹失败。", "创建NVK9MAX文件夹失败。"}));
}

TEST(AppBase, DataFolderOverrideAndEffectListChoice) {
    QTemporaryDir dir;
    QFile list(dir.filePath("data/EffectList.xml"));
    QDir().mkpath(dir.filePath("data"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    // Passing a folder skips the environment lookup; that folder holds EffectList.xml, so the list
    // is taken from there instead of from the application folder.
    k9::CAppBase app(dir.filePath("data"));
    EXPECT_EQ(app.DataFolder(), dir.filePath("data"));
    EXPECT_EQ(app.EffectListFile(), dir.filePath("data/EffectList.xml"));
}

TEST(AppBase, AutostartEntryRoundTrips) {
    QTemporaryDir config;
    EnvGuard cfg("XDG_CONFIG_HOME", config.path().toUtf8());
    // The data folder here is never created; the autostart entry goes under
    // XDG_CONFIG_HOME/autostart.
    k9::CAppBase app(config.filePath("data"));
    EXPECT_FALSE(app.IsAutoRun());
    ASSERT_TRUE(app.SetAutoRun(true));
    EXPECT_TRUE(QFile::exists(config.filePath("autostart/NVK9MAX.desktop")));
    EXPECT_TRUE(app.IsAutoRun());
    ASSERT_TRUE(app.SetAutoRun(false));
    EXPECT_FALSE(app.IsAutoRun());
}

TEST(AppBase, BannerNamesThisSystem) {
    k9::CAppBase app(QDir::tempPath() + "/k9-banner-test");
    const auto& info = app.GetSysInfo();
    EXPECT_GT(info.memoryMb, 0);
    // Banner is static and builds its text only from the given info and version string.
    const QString banner = k9::CAppBase::Banner(info, "1.0.1");
    EXPECT_TRUE(banner.contains("ver:1.0.1"));
    EXPECT_TRUE(banner.contains("kernel:" + info.kernel));
    EXPECT_TRUE(banner.startsWith("\n===============================\n"));
}
