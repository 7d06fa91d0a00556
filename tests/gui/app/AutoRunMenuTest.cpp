// The tray menu's "开机启动" item and the XDG autostart file it writes.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "AppFixture.h"
#include "ui/app/MainHideWnd.h"

namespace {

// Points XDG_CONFIG_HOME at a temporary folder, so the autostart entry that the menu writes goes
// there and not into the real configuration. The variable is set before AppFixture::SetUp, so the
// application already sees the temporary folder when it is created.
class AutoRunMenuTest : public k9test::AppFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_config.isValid());
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        AppFixture::SetUp();
    }
    void TearDown() override {
        AppFixture::TearDown();
        // The old value is put back only after the base teardown has ended the run and destroyed
        // the application.
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    // The entry the tests look for inside the temporary configuration folder.
    QString EntryFile() const { return m_config.filePath(QStringLiteral("autostart/NVK9MAX.desktop")); }

    QTemporaryDir m_config;
    QByteArray m_oldConfig;
};

TEST_F(AutoRunMenuTest, ItemWritesAndRemovesTheAutostartFileAndShowsItsState) {
    std::unique_ptr<QMenu> menu = m_app->HideWnd()->CreateTrayMenu();
    auto* item = menu->findChild<QAction*>(QStringLiteral("menu_autorun"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("开机启动"));
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());

    // The item starts unchecked, so the first trigger turns autorun on and must create the file.
    // The second trigger turns it off and must delete the file.
    item->trigger();
    ASSERT_TRUE(QFile::exists(EntryFile()));
    QFile entry(EntryFile());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Exec="))) << text.toStdString();
    EXPECT_TRUE(m_app->IsAutoRun());  // the entry starts this very program
    EXPECT_TRUE(item->isChecked());

    item->trigger();
    EXPECT_FALSE(QFile::exists(EntryFile()));
    EXPECT_FALSE(item->isChecked());
}

TEST_F(AutoRunMenuTest, MarkFollowsChangesMadeOutsideWhenTheMenuOpens) {
    std::unique_ptr<QMenu> menu = m_app->HideWnd()->CreateTrayMenu();
    auto* item = menu->findChild<QAction*>(QStringLiteral("menu_autorun"));
    ASSERT_NE(item, nullptr);
    // This changes autorun without going through the menu. The mark is only refreshed on
    // aboutToShow, which the test emits itself instead of opening the menu.
    ASSERT_TRUE(m_app->SetAutoRun(true));  // as another program would
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(item->isChecked());
    // Deleting the file from outside the application must clear the mark the next time the menu is
    // about to show.
    ASSERT_TRUE(QFile::remove(EntryFile()));
    Q_EMIT menu->aboutToShow();
    EXPECT_FALSE(item->isChecked());
}

}  // namespace
