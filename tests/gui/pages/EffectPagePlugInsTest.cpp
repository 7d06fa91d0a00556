// The effects page's tabs, forbid overlays and the interfaces later parts plug into.
#include <QTabWidget>
#include <QTest>

#include "gui/pages/PageRig.h"
#include "ui/pages/ICloudEffectList.h"
#include "ui/pages/IEffectHotkeys.h"
#include "ui/pages/IEffectTree.h"

namespace k9::test {
namespace {

// Only button 10010 has hotkey text. The fake records every button whose menu is requested.
struct FakeHotkeys : IEffectHotkeys {
    QString HotkeyText(int buttonId) const override {
        return buttonId == 10010 ? QStringLiteral("Ctrl+2") : QString();
    }
    void ShowEffectButtonMenu(int buttonId, const QPoint&) override { menus.push_back(buttonId); }
    std::vector<int> menus;
};

// Records the last path marked and how many times marking happened.
struct FakeTree : IEffectTree {
    void MarkEffectFile(const QString& path) override {
        marked = path;
        ++calls;
    }
    QString marked;
    int calls = 0;
};

// StartListDownload always succeeds and counts its calls; StopListDownload keeps the wait it was
// given.
struct FakeCloudList : ICloudEffectList {
    bool StartListDownload() override { return ++starts > 0; }
    void StopListDownload(int waitMs) override { lastWait = waitMs; }
    int starts = 0;
    int lastWait = -1;
};

class EffectPagePlugIns : public PageRig {
  protected:
    void SetUp() override {
        // The fakes are plugged in before init so the page's init already uses them.
        m_beforeInit = [this](CEventHandlerEffect& page) {
            page.SetHotkeys(&hotkeys);
            page.SetEffectTrees(&local, &cloud);
            page.SetCloudEffectList(&cloudList);
        };
        PageRig::SetUp();
    }
    // Returns null when the id is not a tab widget.
    QTabWidget* Tabs(int id) const { return qobject_cast<QTabWidget*>(Find(id)); }
    FakeHotkeys hotkeys;
    FakeTree local;
    FakeTree cloud;
    FakeCloudList cloudList;
};

TEST_F(EffectPagePlugIns, HotkeyTextsJoinTheButtonNamesAndTheirTips) {
    // "自定义2(Ctrl+2)" is longer than seven characters.
    EXPECT_EQ(Text(10010), QStringLiteral("自定义2(C.."));
    // Only the shortened button text is cut; the tooltip keeps the full name and key.
    EXPECT_EQ(Button(10010)->toolTip(), QStringLiteral("自定义2(Ctrl+2)"));
    EXPECT_EQ(Text(10009), QStringLiteral("自定义1"));
    EXPECT_EQ(Text(10013), QStringLiteral("自定义5"));  // an unsaved slot keeps its text
    Button(10010)->click();
    // The title shows the bare name until RefreshEffectNames rereads the hotkey text.
    EXPECT_EQ(Named("txt_eff_title")->property("text").toString(), QStringLiteral("当前音效：自定义2"));
    m_page->RefreshEffectNames();
    EXPECT_EQ(Named("txt_eff_title")->property("text").toString(),
              QStringLiteral("当前音效：自定义2(Ctrl+2)"));
}

TEST_F(EffectPagePlugIns, EffectButtonMenuGoesToTheHotkeys) {
    // Emitting the signal directly stands in for a right click at that point.
    Q_EMIT Button(10004)->customContextMenuRequested(QPoint(3, 3));
    EXPECT_EQ(hotkeys.menus, std::vector<int>{10004});
}

TEST_F(EffectPagePlugIns, TreesMarkTheFileInUseAndTheCloudListStarts) {
    // Init starts the cloud download once and shows its animation. It also marks the local tree at
    // least once, with an empty path.
    EXPECT_EQ(cloudList.starts, 1);
    EXPECT_TRUE(Shown("ani_fetch_cloud_eff"));
    EXPECT_GT(local.calls, 0);
    EXPECT_TRUE(local.marked.isEmpty());
    EXPECT_TRUE(cloud.marked.isEmpty());
    // Uninit stops the cloud download with a 100 ms wait.
    m_page->Uninit();
    EXPECT_EQ(cloudList.lastWait, 100);
    EXPECT_FALSE(m_ws->HasViews());  // the page no longer follows the change notices
}

TEST_F(EffectPagePlugIns, RetryLinkRestartsTheCloudList) {
    // Puts the page into the state of a failed cloud fetch.
    Named("ani_fetch_cloud_eff")->hide();
    Named("wnd_cloud_eff_refresh")->show();
    auto* retry = m_main->findChild<QAbstractButton*>(QStringLiteral("btn_cloud_retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isEnabled());
    retry->click();
    EXPECT_EQ(cloudList.starts, 2);
    EXPECT_TRUE(Shown("ani_fetch_cloud_eff"));
    EXPECT_FALSE(Shown("wnd_cloud_eff_refresh"));
}

TEST_F(EffectPagePlugIns, TabPagesAreRememberedAcrossARestart) {
    // Each tab change is written to the settings at once, before any restart.
    Tabs(901)->setCurrentIndex(1);
    Tabs(900)->setCurrentIndex(1);
    EXPECT_EQ(
        m_ws->Settings().GetInt(QStringLiteral("nCurSelTabIndex"), QStringLiteral("tabCloudEffecet"), 0), 1);
    EXPECT_EQ(m_ws->Settings().GetInt(QStringLiteral("nCurSelTabIndex"), QStringLiteral("tabEffecet"), 0), 1);
    Restart();
    EXPECT_EQ(Tabs(901)->currentIndex(), 1);
    EXPECT_EQ(Tabs(900)->currentIndex(), 0);  // follows the selected effect (button 10000)
}

TEST_F(EffectPagePlugIns, ReverbTabOverlaysFollowTheSwitches) {
    // Effect 1 ("K歌"): reverb on, voice change off.
    Button(10001)->click();
    EXPECT_EQ(Tabs(902)->currentIndex(), 0);
    EXPECT_TRUE(Shown("forbid_pitch_param"));
    EXPECT_FALSE(Shown("forbid_reverb_param"));
    EXPECT_FALSE(Shown("forbid_reverb_tab_param"));
    Tabs(902)->setCurrentIndex(1);               // the voice-change page of an effect without voice change
    EXPECT_FALSE(Shown("forbid_reverb_param"));  // reverb is on
    Button(10000)->click();                      // effect 0: reverb off
    EXPECT_TRUE(Shown("forbid_reverb_param"));
    Tabs(902)->setCurrentIndex(1);
    EXPECT_TRUE(Shown("forbid_reverb_param"));
}

TEST_F(EffectPagePlugIns, OneKeyNoiseReductionUnblocksTheLevelKnob) {
    // Noise-reduction level stays blocked until button 7005 switches one-key reduction on; a
    // second click blocks it again.
    EXPECT_TRUE(Shown("forbid_NoiseReductionLevel_param"));
    Button(7005)->click();
    EXPECT_FALSE(Shown("forbid_NoiseReductionLevel_param"));
    EXPECT_EQ(Text(6009), "-20");            // level 70
    EXPECT_TRUE(Shown("forbid_operation"));  // the page is blocked for 200 ms
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_PARAMS, 11, 1); }));
    // Only the switch is expected at the card, not the level value.
    EXPECT_FALSE(CardGot(CMD_SET_PARAMS, 3, 70));
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation"); }));
    Button(7005)->click();
    EXPECT_TRUE(Shown("forbid_NoiseReductionLevel_param"));
    EXPECT_EQ(Text(6009), "-60");  // level 30
}

TEST_F(EffectPagePlugIns, KeyRadioButtonsSendScaleAndKeyTogether) {
    // Radio ids step by 1000, so 605019 is key 5 of 600019 + 1000 * k. The card must get 5 for
    // parameter 34 together with 1 for parameter 33.
    Button(605019)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 34, 5); }));
    EXPECT_TRUE(CardGot(CMD_SET_EFFECT_PARAMS, 33, 1));
    // Exactly one of the twelve key radios, k == 5, ends up checked.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(Button(600019 + 1000 * k)->isChecked(), k == 5) << k;
}

}  // namespace
}  // namespace k9::test
