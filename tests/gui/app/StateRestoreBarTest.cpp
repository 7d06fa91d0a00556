// The panel after the simulated card was re-plugged at factory values: the window is marked out
// of sync, the bar offers the panel's values, and one click sends them back.
#include <QPushButton>

#include "AppFixture.h"
#include "core/device/DeviceCommands.h"
#include "core/model/ParamTable.h"
#include "core/model/WorkSpace.h"
#include "sim/CardSimulator.h"
#include "ui/app/StateRestoreBar.h"

namespace {

// Finds the bar by object name inside the main dialog and drives the simulated card through
// tuning, unplug, reset to factory values and replug.
class StateRestoreBarTest : public k9test::AppFixture {
  protected:
    k9::CStateRestoreBar* Bar() const {
        return MainDlg()->findChild<k9::CStateRestoreBar*>(QStringLiteral("bar_state_restore"));
    }
    // Tunes the panel, re-plugs a card that forgot, and waits for the offer.
    void ReplugForgetfulCard() {
        // SetParam is only used once the workspace is ready.
        k9::CWorkSpace& ws = *m_app->WorkSpace();
        ASSERT_TRUE(k9test::WaitFor([&] { return ws.IsReady(); }));
        ws.SetParam(k9::kParamEqFirst, 160);
        ws.SetParam(k9::kParamMicVolume, 81);
        // Waiting until both values reached the card and no flush is pending makes the card match
        // the panel before it is unplugged.
        ASSERT_TRUE(k9test::WaitFor([&] {
            return m_app->Simulator()->GetParam(k9::kParamEqFirst) == 160 &&
                   m_app->Simulator()->GetParam(k9::kParamMicVolume) == 81 && !ws.IsFlushInFlight();
        }));
        m_app->Simulator()->UnplugNow();
        // The workspace must notice the unplug before the card's values change, or the new values
        // could be read as the old session's.
        ASSERT_TRUE(k9test::WaitFor([&] { return !ws.IsSynchronised(); }));
        // Built-in effect 0's values replace the tuned ones, so after the replug the card differs
        // from the panel on both parameters.
        m_app->Simulator()->SetParams(k9::CardSimulator::BuiltInEffect(0));
        m_app->Simulator()->Replug();
        ASSERT_TRUE(k9test::WaitFor([&] { return ws.IsReady(); }));
    }
};

TEST_F(StateRestoreBarTest, ReplugAtFactoryValuesOffersThePanelsValues) {
    k9::CStateRestoreBar* bar = Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    ReplugForgetfulCard();

    // isVisibleTo is used because it checks the bar relative to the main dialog rather than on
    // screen.
    ASSERT_TRUE(k9test::WaitFor([&] { return bar->isVisibleTo(MainDlg()); }));
    EXPECT_TRUE(MainDlg()->property("outOfSync").toBool());
    EXPECT_TRUE(bar->Text().contains(QStringLiteral("与面板不同"))) << bar->Text().toStdString();
    EXPECT_EQ(bar->ReapplyButton()->text(), QStringLiteral("恢复面板设置"));
    EXPECT_TRUE(m_messages.isEmpty());  // not a modal box

    m_app->Simulator()->ClearTraffic();
    bar->ReapplyButton()->click();
    k9::CWorkSpace& ws = *m_app->WorkSpace();
    ASSERT_TRUE(k9test::WaitFor([&] {
        return m_app->Simulator()->GetParam(k9::kParamEqFirst) == 160 &&
               m_app->Simulator()->GetParam(k9::kParamMicVolume) == 81 && !ws.IsFlushInFlight();
    }));
    // The reapply goes out as exactly one set-params frame, with at most one effect-params frame.
    EXPECT_EQ(m_app->Simulator()->FramesFromHost(k9::CMD_SET_PARAMS).size(), 1u);
    EXPECT_LE(m_app->Simulator()->FramesFromHost(k9::CMD_SET_EFFECT_PARAMS).size(), 1u);
    EXPECT_FALSE(bar->isVisibleTo(MainDlg()));
    EXPECT_FALSE(MainDlg()->property("outOfSync").toBool());
    EXPECT_EQ(ws.Value(k9::kParamEqFirst), 160);
}

TEST_F(StateRestoreBarTest, DismissSendsNothing) {
    ReplugForgetfulCard();
    k9::CStateRestoreBar* bar = Bar();
    ASSERT_TRUE(k9test::WaitFor([&] { return bar->isVisibleTo(MainDlg()); }));
    m_app->Simulator()->ClearTraffic();
    bar->DismissButton()->click();
    EXPECT_FALSE(bar->isVisibleTo(MainDlg()));
    // Processing events lets any deferred send run, so the empty traffic below means nothing was
    // sent at all, not merely nothing yet.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(m_app->Simulator()->FramesFromHost(k9::CMD_SET_PARAMS).empty());
    // The card keeps its factory mic volume, which differs from the panel's 81.
    EXPECT_NE(m_app->Simulator()->GetParam(k9::kParamMicVolume), 81);
}

}  // namespace
