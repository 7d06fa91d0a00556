// Saves that cannot reach the disk while the panel runs (a data or config folder this user may not
// write): the user reads why in the message box, once per failing streak, and the previous files
// stay.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

#include "AppFixture.h"
#include "core/base/ProfileFile.h"
#include "ui/app/MainHideWnd.h"

namespace {

// Root writes into any folder whatever its mode. For its lifetime this guard takes away the calling
// thread's rights to ignore file modes, as a user has none; they stay permitted and come back.
class WithoutFileRights {
  public:
    // Dropping the rights on construction and restoring them on destruction ties them to one
    // scope, so a failing assertion inside that scope still gives them back. Copying is deleted so
    // the rights are restored only once.
    WithoutFileRights() { Set(false); }
    ~WithoutFileRights() { Set(true); }
    WithoutFileRights(const WithoutFileRights&) = delete;
    WithoutFileRights& operator=(const WithoutFileRights&) = delete;

  private:
    // Reads the calling thread's capability sets, using pid 0 in a version-3 header. It then
    // clears the DAC override and DAC read-search bits from the effective set, or sets them again
    // only where the permitted set still holds them, and writes the sets back. Both capabilities
    // are numbered below 32, so only data[0] changes.
    static void Set(bool on) {
        struct __user_cap_header_struct header {
            _LINUX_CAPABILITY_VERSION_3, 0
        };
        struct __user_cap_data_struct data[2]{};
        syscall(SYS_capget, &header, data);
        const uint32_t bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective =
            on ? (data[0].effective | (data[0].permitted & bits)) : (data[0].effective & ~bits);
        syscall(SYS_capset, &header, data);
    }
};

class SettingsSaveFailureTest : public k9test::AppFixture {
  protected:
    // XDG_CONFIG_HOME must point at a private folder before the fixture starts the panel, so the
    // autostart entry is written there. The old value is saved and put back after the fixture's
    // own teardown.
    void SetUp() override {
        ASSERT_TRUE(m_config.isValid());
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        AppFixture::SetUp();
        m_mount = m_dataDir.path();
    }
    // A test may have left either folder read-only, so their modes are restored first and the
    // temporary folders can then be removed.
    void TearDown() override {
        ::chmod(qPrintable(m_mount), 0755);
        ::chmod(qPrintable(m_config.path() + QStringLiteral("/autostart")), 0755);
        AppFixture::TearDown();
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    // Returns the file's bytes, or an empty array if the file cannot be opened.
    QByteArray Bytes(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_config;
    QString m_mount;
    QByteArray m_oldConfig;
};

TEST_F(SettingsSaveFailureTest, ReadOnlyDataFolderIsToldOnceAndTheFileStays) {
    const QString path = m_mount + QStringLiteral("/NVK9MAXCFG.db");
    const QByteArray before = Bytes(path);
    // The settings file must already exist with content, so the byte comparison after the failed
    // saves means something.
    ASSERT_FALSE(before.isEmpty());
    // Pending startup events are run and their messages dropped, so only messages caused by the
    // failing saves are counted.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    m_messages.clear();

    // The folder becomes 0555 and the file 0444, so neither the file nor a replacement beside it
    // can be written.
    ASSERT_EQ(::chmod(qPrintable(m_mount), 0555), 0);
    ASSERT_EQ(::chmod(qPrintable(path), 0444), 0);
    k9::ProfileFile& settings = m_app->Settings().Profile();
    {
        // Inside the guard both saves fail. Two failures in a row make one streak and must yield a
        // single message that names the file and says it is read-only.
        WithoutFileRights user;
        EXPECT_FALSE(settings.WriteInt(QStringLiteral("Settings"), QStringLiteral("MainWinTopmost"), 1));
        EXPECT_FALSE(settings.WriteInt(QStringLiteral("Settings"), QStringLiteral("MainWinTopmost"), 0));
    }
    ASSERT_TRUE(k9test::WaitFor([this] { return !m_messages.isEmpty(); }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(m_messages.size(), 1) << m_messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("无法保存设置"))) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("只读")));
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("NVK9MAXCFG.db")));
    // The failed saves left the file byte for byte as it was.
    EXPECT_EQ(Bytes(path), before);

    // With write access back, a save succeeds and ends the streak without a further message.
    ASSERT_EQ(::chmod(qPrintable(m_mount), 0755), 0);
    ASSERT_EQ(::chmod(qPrintable(path), 0644), 0);
    EXPECT_TRUE(settings.WriteInt(QStringLiteral("Settings"), QStringLiteral("MainWinTopmost"), 0));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(m_messages.size(), 1);
}

TEST_F(SettingsSaveFailureTest, AutostartItemInAReadOnlyConfigFolderSaysWhy) {
    const QString folder = m_config.path() + QStringLiteral("/autostart");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    m_messages.clear();
    // The autostart folder is made read-only before the tray menu's autostart item is triggered
    // with the rights dropped.
    ASSERT_EQ(::chmod(qPrintable(folder), 0555), 0);
    std::unique_ptr<QMenu> menu = m_app->HideWnd()->CreateTrayMenu();
    auto* item = menu->findChild<QAction*>(QStringLiteral("menu_autorun"));
    ASSERT_NE(item, nullptr);
    {
        WithoutFileRights user;
        item->trigger();
    }
    // The failure leaves autostart off and the item unchecked. The message names the entry's file
    // and says the folder is read-only, and no file is created.
    EXPECT_FALSE(m_app->IsAutoRun());
    EXPECT_FALSE(item->isChecked());
    ASSERT_TRUE(k9test::WaitFor([this] { return !m_messages.isEmpty(); }));
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("NVK9MAX.desktop"))) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("只读"))) << m_messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/NVK9MAX.desktop")));
}

}  // namespace
