// What the main window shows of the simulated card, in either language: the level meters
// sinking when the card goes, and the names of the current effect and the custom slots in the
// interface's language while the settings keep the card's own names.
#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include "core/model/WorkSpace.h"
#include "gui/pages/PageRig.h"
#include "sim/CardSimulator.h"
#include "ui/app/MainApp.h"
#include "ui/app/MainDlg.h"
#include "ui/controls/NvProgressEX1.h"

namespace k9::test {
namespace {

class MainWindowLook : public ::testing::Test {
  protected:
    void TearDown() override {
        if (!m_app) return;
        m_app->EndRun();
        m_app->ExitInstance();
        m_app.reset();
        QCoreApplication::processEvents();
    }

    void Launch(const char* language) {
        ASSERT_TRUE(m_dataDir.isValid());
        AppOptions options;
        options.simulate = true;
        options.singleInstance = false;
        options.language = QString::fromLatin1(language);
        options.dataDir = m_dataDir.path();
        m_app = std::make_unique<CMainApp>(options);
        ASSERT_TRUE(m_app->InitInstance());
        m_app->SetRemovalPauseMs(0);
        ASSERT_TRUE(m_app->StartRun());
        ASSERT_TRUE(WaitFor([this] { return m_app->MainDlg() != nullptr; }));
        QCoreApplication::processEvents();
    }

    QWidget* Window() const { return m_app->MainDlg(); }
    QWidget* Find(int id) const { return ui::FindById(Window(), id); }
    ui::NvProgressEX1* Meter(int id) const { return qobject_cast<ui::NvProgressEX1*>(Find(id)); }
    QString Title() const {
        auto* title = Window()->findChild<QLabel*>(QStringLiteral("txt_eff_title"));
        return title ? title->text() : QString();
    }
    QString Text(int id) const { return Find(id)->property("text").toString(); }

    QTemporaryDir m_dataDir;
    std::unique_ptr<CMainApp> m_app;
};

TEST_F(MainWindowLook, MetersSinkToZeroWhenTheCardIsUnplugged) {
    Launch("cn");
    ui::NvProgressEX1* mic = Meter(9000);
    ui::NvProgressEX1* music = Meter(9001);
    ASSERT_NE(mic, nullptr);
    ASSERT_NE(music, nullptr);
    m_app->Simulator()->SetLevels(9, 7);
    m_app->Simulator()->SetLevelReportInterval(20);
    ASSERT_TRUE(WaitFor([&] { return mic->DisplayedValue() == 90 && music->DisplayedValue() == 70; }));

    m_app->Simulator()->SetLevelReportInterval(0);
    m_app->Simulator()->UnplugNow();
    EXPECT_TRUE(WaitFor(
        [&] {
            return mic->DisplayedValue() == 0 && music->DisplayedValue() == 0 && mic->Value() == 0 &&
                   music->Value() == 0;
        },
        1500))
        << mic->DisplayedValue() << " " << music->DisplayedValue();
    // Once at 0 they leave the window's timeline: an idle window costs nothing.
    EXPECT_TRUE(WaitFor([&] { return !mic->IsOnTimeline() && !music->IsOnTimeline(); }, 500));
}

TEST_F(MainWindowLook, EnglishWindowNamesTheCurrentEffectAndTheCustomSlotsInEnglish) {
    Launch("en");
    EXPECT_EQ(Title(), QStringLiteral("Current effect: Chat"));
    EXPECT_EQ(Text(10009), QStringLiteral("User 1"));
    EXPECT_EQ(Text(10011), QStringLiteral("User 3"));

    qobject_cast<QAbstractButton*>(Find(10004))->click();
    ASSERT_TRUE(WaitFor([&] { return Title() == QStringLiteral("Current effect: Male"); }))
        << Title().toStdString();

    qobject_cast<QAbstractButton*>(Find(10010))->click();
    ASSERT_TRUE(WaitFor([&] { return Title() == QStringLiteral("Current effect: User 2"); }))
        << Title().toStdString();
    // The card's and the settings file's names stay the card's own.
    EXPECT_EQ(m_app->WorkSpace()->CurrentState().Name(), QStringLiteral("自定义2"));
    EXPECT_EQ(m_app->WorkSpace()->CardEffects()[10].Name(), QStringLiteral("自定义2"));

    // The screenshot is the window as it stands, title included.
    const QImage shot = Window()->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(974, 662));
}

TEST_F(MainWindowLook, ChineseWindowKeepsTheCardsNames) {
    Launch("cn");
    EXPECT_EQ(Title(), QStringLiteral("当前音效：聊天"));
    EXPECT_EQ(Text(10009), QStringLiteral("自定义1"));
    qobject_cast<QAbstractButton*>(Find(10010))->click();
    ASSERT_TRUE(WaitFor([&] { return Title() == QStringLiteral("当前音效：自定义2"); }))
        << Title().toStdString();
}

}  // namespace
}  // namespace k9::test
