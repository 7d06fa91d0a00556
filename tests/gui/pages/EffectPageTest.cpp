// The effects page on the main window's layout, against the simulated card.
#include <QAbstractSlider>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "core/base/WindowMessage.h"
#include "fixtures/model/EffectFileImage.h"
#include "gui/pages/PageRig.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/SSliderBar.h"
#include "ui/pages/DlgSaveEffect.h"
#include "ui/pages/DlgSavePreset.h"

namespace k9::test {
namespace {

// Moves a slider or knob as the user would: the program's sliders report through EventSliderPos,
// Qt's own through valueChanged.
void UserMoves(QWidget* w, int value) {
    // The ASSERT_NE macro is fatal, but inside a void helper it only returns from UserMoves. The
    // calling test is still marked failed and goes on to its next line.
    auto* slider = qobject_cast<QAbstractSlider*>(w);
    ASSERT_NE(slider, nullptr);
    // On a Qt slider, setValue emits valueChanged only when the value actually changes. The slider
    // is moved before the signal below, so a handler reading the slider sees the same value the
    // signal carries.
    slider->setValue(value);
    // The qobject_cast returns null for anything that is not an SSliderBar, so only the program's
    // sliders get the extra EventSliderPos signal.
    if (auto* bar = qobject_cast<ui::SSliderBar*>(w)) Q_EMIT bar->EventSliderPos(value);
}

// Fixture adding read-outs of the effects page. The page, model, simulator, data folder and the
// Find/Button/Named/Text/Shown/WaitFor/CardGot helpers all come from PageRig.
class EffectPage : public PageRig {
  protected:
    // The findChild call returns the first NvEQ under the main window, or null. Tests assert on it
    // before using the curve model.
    ui::NvEQ* Eq() const { return m_main->findChild<ui::NvEQ*>(); }
    // Scans ids 10000 to 10023 (24 ids) and skips any id with no button. The result is in
    // ascending order, so comparing it with a one-element vector demands that exactly one effect
    // button is checked.
    std::vector<int> CheckedEffectButtons() const {
        std::vector<int> ids;
        for (int id = 10000; id < 10024; ++id) {
            if (Button(id) && Button(id)->isChecked()) ids.push_back(id);
        }
        return ids;
    }
    QString Title() const { return Named("txt_eff_title")->property("text").toString(); }
    // Builds a small effect file in the test's data folder from the fixture's record factories
    // plus one parameter record. The EXPECT lets the path be returned even if the write failed.
    // Once the file is in use, the model's parameter 15 reads 120 (checked at the end of
    // EffectFileInUseSelectsNoButtonAndReportsItsTransfer).
    QString WriteEffectFile(const QString& name) const {
        EffectFileImage image;
        image.block1 = EffectFileImage::Records8(3);
        image.block2 = EffectFileImage::Records8(9);
        image.block3 = EffectFileImage::Record24(0, 1, 2, 3, 4, 5);
        image.params = {{16, 0, 100, 50.0f}};  // equaliser band 1 to 120
        const QString path = m_dir.filePath(name + QStringLiteral(".dteff"));
        EXPECT_TRUE(image.WriteTo(path));
        return path;
    }
    int Meter(int id) const { return Find(id)->property("value").toInt(); }
};

// Checks the binding table the page builds at start-up, then the page as drawn from the
// simulator's initial card.
TEST_F(EffectPage, InitialisationBindsTheTableAndShowsTheCard) {
    CEventHandlerEffect::Binder& b = m_page->ParamBinder();
    EXPECT_EQ(b.ControlOfParam(34), 611019);
    EXPECT_EQ(b.ControlOfParam(0), 6000);  // the text is bound after its knob
    // This is a fatal check, so the partner and extra lookups below never dereference a missing
    // binding.
    ASSERT_NE(b.Binding(8000), nullptr);
    EXPECT_EQ(b.Binding(8000)->partnerId, 6000);
    EXPECT_EQ(b.Binding(8000)->extraId, 7007);
    EXPECT_EQ(b.Binding(6025)->kind, ControlKind::kBoundText);
    EXPECT_EQ(b.Binding(6025)->partnerId, 2025);
    EXPECT_TRUE(m_ws->HasViews());  // the page follows the change notices
    // The card starts on effect 0, "聊天", with equaliser band 1 at raw 142 (+2.2 dB).
    EXPECT_EQ(CheckedEffectButtons(), std::vector<int>{10000});
    EXPECT_EQ(Title(), QStringLiteral("当前音效：聊天"));
    // The equaliser texts in this file all fit gain = (raw − 120) / 10 dB. For example, 142 gives
    // 2.2, 150 gives 3.0, 200 gives 8.0 and 75 gives −4.5.
    EXPECT_EQ(Text(6025), "2.2");
    EXPECT_EQ(Text(6009), "-20");
    ASSERT_NE(Eq(), nullptr);
    // This is a fatal check, so Band(9) below is within the model's ten bands.
    ASSERT_EQ(Eq()->Model().BandCount(), 10);
    EXPECT_DOUBLE_EQ(Eq()->Model().Band(0).frequency, 55.0);
    EXPECT_DOUBLE_EQ(Eq()->Model().Band(9).frequency, 10000.0);
    EXPECT_DOUBLE_EQ(Eq()->Model().Band(0).q, 1.7);
    EXPECT_NEAR(Eq()->Model().Band(0).gain, 2.2, 1e-9);
    EXPECT_FALSE(Shown("forbid_device_conn_status"));
    EXPECT_FALSE(Shown("progress_eff_download"));
    EXPECT_TRUE(Find(8000)->isEnabled());
    EXPECT_TRUE(Button(10005)->isEnabled());
}

// The mute frame (parameter 5 = 1) is awaited before the knob moves, so the unmute seen afterwards
// comes from the knob's frame (parameter 0 = 7).
TEST_F(EffectPage, MicrophoneKnobSendsItsValueAndSwitchesMuteOff) {
    QAbstractButton* mute = Button(7007);
    mute->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_PARAMS, 5, 1); }));
    EXPECT_TRUE(mute->isChecked());
    UserMoves(Find(8000), 7);
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_PARAMS, 0, 7); }));
    EXPECT_FALSE(mute->isChecked());
    EXPECT_EQ(Text(6000), "7");
    EXPECT_EQ(m_ws->Value(5), 0);
}

// A volume of 0 does not unmute (the model keeps parameter 5): the switch stays on with it.
TEST_F(EffectPage, MicrophoneKnobAtZeroKeepsTheMute) {
    // The volume starts at 3 so the later move to 0 is a real change that produces its own frame.
    UserMoves(Find(8000), 3);
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_PARAMS, 0, 3); }));
    Button(7007)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_PARAMS, 5, 1); }));
    UserMoves(Find(8000), 0);
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_PARAMS, 0, 0); }));
    EXPECT_TRUE(Button(7007)->isChecked());
    EXPECT_EQ(m_ws->Value(kParamMicMute), 1);
    // Both the page's model and the simulated card still hold the mute after the volume reaches 0.
    EXPECT_EQ(m_sim->GetParam(kParamMicMute), 1);
    EXPECT_EQ(Text(6000), "0");

    // Any nonzero volume clears the mute, both on the switch and in the model.
    UserMoves(Find(8000), 9);
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_PARAMS, 0, 9); }));
    EXPECT_FALSE(Button(7007)->isChecked());
    EXPECT_EQ(m_ws->Value(kParamMicMute), 0);
    EXPECT_EQ(Text(6000), "9");
}

// A value the card changes on its own redraws the equaliser curve once, not once per channel.
TEST_F(EffectPage, OneCurveUpdatePerCardFrame) {
    // Counted relative to the start, because set-up may already have redrawn the curve.
    const int before = m_page->EqCurveUpdates();
    m_sim->TurnKnob(15, 150);
    ASSERT_TRUE(WaitFor([&] { return m_ws->Value(15) == 150; }));
    // Runs any further queued updates, so a second redraw would be counted before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_page->EqCurveUpdates() - before, 1);
    EXPECT_NEAR(Eq()->Model().Band(0).gain, 3.0, 1e-9);
    EXPECT_EQ(Text(6025), "3.0");
    EXPECT_EQ(Find(2025)->property("value").toInt(), 150);
}

TEST_F(EffectPage, EqualiserSliderShowsDecibelsSendsAndRaisesTheCurve) {
    // This is a copy. The reference taken after the move reads the model's current totals, so the
    // comparison is before against after.
    const std::vector<double> before = Eq()->Model().Total();
    UserMoves(Find(2025), 150);
    EXPECT_EQ(Text(6025), "3.0");
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 15, 150); }));
    EXPECT_NEAR(Eq()->Model().Band(0).gain, 3.0, 1e-9);
    const std::vector<double>& after = Eq()->Model().Total();
    ASSERT_EQ(after.size(), before.size());
    double rise = 0;
    // The variable rise holds the largest per-point increase. Starting at 0, points that fell
    // never count.
    for (size_t i = 0; i < after.size(); ++i) rise = std::max(rise, after[i] - before[i]);
    EXPECT_GT(rise, 0.5);
}

TEST_F(EffectPage, KnobsTurnedOnTheCardMoveTheControlsAndTheCurve) {
    m_sim->TurnKnob(15, 200);
    m_sim->TurnKnob(0, 3);
    // Both card-side turns must land before the checks. The slider follows parameter 15 and the
    // text follows parameter 0.
    ASSERT_TRUE(WaitFor([&] { return Find(2025)->property("value").toInt() == 200 && Text(6000) == "3"; }));
    EXPECT_EQ(Text(6025), "8.0");
    EXPECT_EQ(Find(8000)->property("value").toInt(), 3);
    EXPECT_NEAR(Eq()->Model().Band(0).gain, 8.0, 1e-9);
    EXPECT_EQ(ParamFrames(), 0u);  // nothing is echoed back
}

TEST_F(EffectPage, EffectButtonSwitchesTheCardsEffect) {
    // Effect buttons are 10000 plus the effect number: clicking 10003 sends parameter 4 = 3.
    Button(10003)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 4, 3); }));
    int target = -1;
    // The switch sends a single triple, aimed at target 0.
    EXPECT_EQ(Received(CMD_SET_EFFECT_PARAMS, &target), (std::vector<ParamValue>{{4, 3}}));
    EXPECT_EQ(target, 0);
    EXPECT_EQ(CheckedEffectButtons(), std::vector<int>{10003});
    EXPECT_EQ(Title(), QStringLiteral("当前音效：男变女"));
    // A voice-change effect shows the voice-change page and blocks the reverb tab.
    EXPECT_EQ(Find(902)->property("currentIndex").toInt(), 1);
    EXPECT_TRUE(Shown("forbid_reverb_tab_param"));
    EXPECT_FALSE(Shown("forbid_pitch_param"));
    EXPECT_EQ(Text(6017), QString::number(210 - 125));
    // Clicking the selected effect again does nothing.
    m_sim->ClearTraffic();
    Button(10003)->click();
    // A missing frame cannot be waited for, so a fixed pause gives one time to arrive.
    QTest::qWait(50);
    EXPECT_EQ(ParamFrames(), 0u);
    EXPECT_EQ(CheckedEffectButtons(), std::vector<int>{10003});
}

TEST_F(EffectPage, EffectChangedOnTheCardMovesTheSelectionAndClearsTheMarks) {
    // The wait also covers the blocking overlay going away, so the preset click below is not
    // swallowed by it.
    qobject_cast<QAbstractButton*>(Named("Oneclick_soundTrack"))->click();
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation") && CardGot(CMD_SET_EFFECT_PARAMS, 4, 0); }));
    Button(11103)->click();
    ASSERT_TRUE(m_page->IsPresetMarked());
    ASSERT_TRUE(m_page->IsOriginalSoundKept());
    // The card switches to effect 2 on its own. The selection moves there, and the preset mark and
    // the original-sound mark are both dropped.
    m_sim->TurnKnob(4, 2);
    ASSERT_TRUE(WaitFor(
        [&] { return CheckedEffectButtons() == std::vector<int>{10002} && !m_page->IsPresetMarked(); }));
    EXPECT_FALSE(Button(11103)->isChecked());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(Named("Oneclick_soundTrack"))->isChecked());
    EXPECT_FALSE(m_page->IsOriginalSoundKept());
    EXPECT_EQ(Title(), QStringLiteral("当前音效：喊麦"));
}

TEST_F(EffectPage, UnsavedMyEffectIsRefusedWithATip) {
    // The my-effect slot was never saved: the click only shows a tip and the selection stays on
    // effect 0.
    Button(10015)->click();
    EXPECT_EQ(TipText(), QStringLiteral("您尚未保存该音效！"));
    QTest::qWait(50);
    EXPECT_EQ(ParamFrames(), 0u);
    EXPECT_EQ(CheckedEffectButtons(), std::vector<int>{10000});
}

TEST_F(EffectPage, PresetSendsItsValuesAndMarksOnlyItsButton) {
    Button(11102)->click();  // "磁性"
    const std::vector<int> magnetic{75, 133, 127, 129, 87, 141, 128, 112, 197, 122};
    // Parameter 24 carries the last listed value. Once it is seen, the loop checks all ten
    // equaliser values 15 to 24.
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 24, 122); }));
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(CardGot(CMD_SET_EFFECT_PARAMS, 15 + k, magnetic[size_t(k)])) << k;
    // Exactly one of the ten equaliser preset buttons, 11101 to 11110, is checked.
    for (int id = 11101; id <= 11110; ++id) EXPECT_EQ(Button(id)->isChecked(), id == 11102) << id;
    EXPECT_TRUE(m_page->IsPresetMarked());
    EXPECT_EQ(Text(6025), "-4.5");

    // The reverb preset group keeps its own mark, so the two groups can be checked at once.
    Button(11202)->click();  // a reverb preset leaves the equaliser mark alone
    EXPECT_TRUE(Button(11102)->isChecked());
    EXPECT_TRUE(Button(11202)->isChecked());

    Button(11108)->click();  // custom slot 2, never saved
    EXPECT_EQ(TipText(), QStringLiteral("您尚未保存预设！"));

    Button(10001)->click();  // another effect clears the marks
    EXPECT_FALSE(Button(11102)->isChecked());
    EXPECT_FALSE(m_page->IsPresetMarked());
}

TEST_F(EffectPage, RestoreButtonReappliesTheMarkedPresetOrTheEffectsValues) {
    // Preset 11103 sets parameter 15 to 68. The slider is then moved away so the restore button
    // has something to undo.
    Button(11103)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 15, 68); }));
    UserMoves(Find(2025), 30);
    // Traffic is cleared because 68 was already sent by the preset click; only a fresh frame
    // proves the restore.
    m_sim->ClearTraffic();
    Button(13001)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 15, 68); }));

    // With the marks cleared, restore falls back to the selected effect's stored values.
    m_page->ClearPresetMarks();
    UserMoves(Find(2025), 30);
    m_sim->ClearTraffic();
    Button(13001)->click();  // nothing marked: the equaliser of the selected effect (0: 142)
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 15, 142); }));
    EXPECT_EQ(Text(6025), "2.2");
}

TEST_F(EffectPage, ElectronicEffectHidesSaveEffectAndBlocksTheOtherAreas) {
    // Effect 7 hides the save-effect button and blocks the non-electronic areas; effect 5 reverses
    // both.
    Button(10007)->click();
    EXPECT_TRUE(Button(12100)->isHidden());
    EXPECT_TRUE(Shown("forbid_not_electric_param"));
    EXPECT_FALSE(Shown("forbid_electric_param"));
    Button(10005)->click();  // telephone
    EXPECT_FALSE(Button(12100)->isHidden());
    EXPECT_FALSE(Shown("forbid_not_electric_param"));
    EXPECT_TRUE(Shown("forbid_electric_param"));
    EXPECT_TRUE(Shown("forbid_eq_reverb_electric_param"));
    EXPECT_TRUE(Shown("forbid_reverb_param"));  // effect 5 has reverb off
}

TEST_F(EffectPage, LevelReportsDriveTheMeters) {
    // Meters show ten times the reported level: 5 gives 50 and 7 gives 70. The report interval
    // starts the periodic reports.
    m_sim->SetLevels(5, 7);
    m_sim->SetLevelReportInterval(10);
    ASSERT_TRUE(WaitFor([&] { return Meter(9000) == 50 && Meter(9001) == 70; }));
    // A level of 20 would give 200, so the meter is held at its top value of 90.
    m_sim->SetLevels(20, 0);  // above the meter's range: pinned to its maximum
    ASSERT_TRUE(WaitFor([&] { return Meter(9000) == 90 && Meter(9001) == 0; }));
    // Stops the periodic reports so they do not keep arriving after the test.
    m_sim->SetLevelReportInterval(0);
}

TEST_F(EffectPage, UnpluggingShowsTheDeviceOverlayUntilTheStateIsReadAgain) {
    m_sim->SetLevels(5, 7);
    m_sim->SetLevelReportInterval(10);
    // A nonzero meter first, so the drop to 0 on unplug is an actual change.
    ASSERT_TRUE(WaitFor([&] { return Meter(9000) == 50; }));
    m_sim->SetLevelReportInterval(0);
    m_sim->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return Shown("forbid_device_conn_status"); }));
    EXPECT_EQ(Meter(9000), 0);
    EXPECT_EQ(Meter(9001), 0);
    EXPECT_FALSE(m_ws->IsReady());
    // Cleared so the session frame checked at the end must have been sent after the replug.
    m_sim->ClearTraffic();
    m_sim->Replug();
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_device_conn_status"); }));
    EXPECT_TRUE(m_ws->IsReady());
    EXPECT_FALSE(m_sim->FramesFromHost(CMD_SESSION).empty());
}

TEST_F(EffectPage, OriginalSoundSwitchesToEffectZeroAndBack) {
    // Starts on effect 2 so the original-sound switch has an effect to go back to.
    Button(10002)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 4, 2); }));
    m_sim->ClearTraffic();
    QAbstractButton* original = qobject_cast<QAbstractButton*>(Named("Oneclick_soundTrack"));
    original->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 4, 0); }));
    EXPECT_TRUE(original->isChecked());
    EXPECT_TRUE(m_page->IsOriginalSoundKept());
    EXPECT_EQ(CheckedEffectButtons(), std::vector<int>{10000});
    // The page is blocked for a moment after the switch.
    ASSERT_TRUE(WaitFor([&] { return Shown("forbid_operation"); }));
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation"); }));

    m_sim->ClearTraffic();
    // The second click returns to the effect that was selected before the switch, effect 2.
    original->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 4, 2); }));
    EXPECT_FALSE(original->isChecked());
    EXPECT_FALSE(m_page->IsOriginalSoundKept());
    EXPECT_EQ(CheckedEffectButtons(), std::vector<int>{10002});
    EXPECT_EQ(Title(), QStringLiteral("当前音效：喊麦"));
}

TEST_F(EffectPage, CustomPresetSavedThroughItsDialogSurvivesARestart) {
    // Sets parameter 15 to 100. WhenModal is registered before the click that opens the dialog.
    UserMoves(Find(2025), 100);
    WhenModal<CDlgSavePreset>([](CDlgSavePreset* d) {
        EXPECT_EQ(d->TitleLabel()->text(), QStringLiteral("保存预设-均衡"));
        d->SlotCombo()->setCurrentIndex(1);
        // Surrounding spaces are trimmed: the slot's button shows the name without them. Combo
        // index 1 is the slot behind button 11108.
        d->NameEdit()->setText(QStringLiteral("  暖场  "));
        d->OkButton()->click();
    });
    Button(12001)->click();
    EXPECT_EQ(TipText(), QStringLiteral("保存成功！"));
    EXPECT_EQ(Text(11108), QStringLiteral("暖场"));

    // After the restart, the name and tooltip come from the saved settings, and the button resends
    // the stored 100.
    Restart();
    EXPECT_EQ(Text(11108), QStringLiteral("暖场"));
    EXPECT_EQ(Button(11108)->toolTip(), QStringLiteral("暖场"));
    Button(11108)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 15, 100); }));
    EXPECT_TRUE(Button(11108)->isChecked());
}

TEST_F(EffectPage, CustomEffectSavedThroughItsDialogSurvivesARestart) {
    // Slider 2026 drives parameter 16, which the custom effect should carry.
    UserMoves(Find(2026), 40);
    WhenModal<CDlgSaveEffect>([](CDlgSaveEffect* d) {
        d->SlotCombo()->setCurrentIndex(3);  // "自定义4": my effect 0, button 10012
        d->NameEdit()->setText(QStringLiteral("晚安歌单混响"));
        d->OkButton()->click();
    });
    Button(12100)->click();
    EXPECT_EQ(TipText(), QStringLiteral("保存音效成功！"));
    EXPECT_EQ(Text(10012), QStringLiteral("晚安歌单混响"));

    Restart();
    EXPECT_EQ(Text(10012), QStringLiteral("晚安歌单混响"));
    // Another effect is selected first so the click on 10012 is a change, then traffic is cleared
    // so Received reads only that click's frame.
    Button(10001)->click();
    m_sim->ClearTraffic();
    Button(10012)->click();
    ASSERT_TRUE(WaitFor([&] { return CardGot(CMD_SET_EFFECT_PARAMS, 16, 40); }));
    int target = -1;
    const std::vector<ParamValue> sent = Received(CMD_SET_EFFECT_PARAMS, &target);
    EXPECT_EQ(target, 4);  // the card runs the complete effect sent
    EXPECT_EQ(sent.front(), (ParamValue{4, 0x40}));
    EXPECT_EQ(CheckedEffectButtons(), std::vector<int>{10012});
    EXPECT_EQ(Find(900)->property("currentIndex").toInt(), 1);
    EXPECT_EQ(Title(), QStringLiteral("当前音效：晚安歌单混响"));
}

TEST_F(EffectPage, EffectFileInUseSelectsNoButtonAndReportsItsTransfer) {
    const QString path = WriteEffectFile(QStringLiteral("live"));
    // Using a file blocks the page at once, selects no button, and titles the page with the given
    // name.
    ASSERT_TRUE(m_page->UseEffectFile(QStringLiteral("现场"), path));
    EXPECT_TRUE(Shown("forbid_operation"));
    EXPECT_TRUE(CheckedEffectButtons().empty());
    EXPECT_EQ(Title(), QStringLiteral("当前音效：现场"));
    EXPECT_TRUE(Shown("forbid_eq_reverb_electric_param"));
    EXPECT_TRUE(Button(12100)->isHidden());
    // After the transfer ends, the progress bar is gone, file frames were sent, and the file's
    // value is in the model.
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation"); }));
    EXPECT_FALSE(Shown("progress_eff_download"));
    EXPECT_FALSE(m_sim->EffectFileFrames().empty());
    EXPECT_EQ(m_ws->Value(15), 120);
}

TEST_F(EffectPage, EffectFileSavedIntoACardSlotTellsTheOutcome) {
    const QString path = WriteEffectFile(QStringLiteral("slot"));
    // The tip is anchored before the save, since the outcome is only seen through its text.
    m_page->SetTipAnchor(100, 100);
    ASSERT_TRUE(m_page->SaveEffectFileToDevice(2, QStringLiteral("舞台"), path));
    ASSERT_TRUE(WaitFor([&] { return TipText() == QStringLiteral("保存舞台音效成功!"); }));
    const FrameList frames = m_sim->EffectFileFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front()[5], 2);  // stored as the card's custom effect 2
    // Once stored, the file is the current effect as when it is used.
    EXPECT_TRUE(CheckedEffectButtons().empty());
    EXPECT_EQ(Title(), QStringLiteral("当前音效：舞台"));
    EXPECT_EQ(m_ws->CurrentState().fileFlag, 1);
    EXPECT_EQ(m_ws->CurrentState().FilePath(), path);

    // The simulator drops the card after two frames, so the second save fails partway. The longer
    // timeout covers the retries, and both the blocking overlay and the progress bar are cleared
    // on failure.
    m_sim->UnplugAfterFrames(2);
    ASSERT_TRUE(m_page->SaveEffectFileToDevice(1, QStringLiteral("舞台"), path));
    ASSERT_TRUE(WaitFor([&] { return TipText() == QStringLiteral("保存舞台音效失败!"); }, 15000));
    EXPECT_FALSE(Shown("forbid_operation"));
    EXPECT_FALSE(Shown("progress_eff_download"));
}

// Without a card both calls return false, each adds one message, and the page is not blocked.
TEST_F(EffectPage, EffectFileOperationsNeedTheCard) {
    const QString path = WriteEffectFile(QStringLiteral("nocard"));
    m_sim->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return !m_ws->IsReady(); }));
    EXPECT_FALSE(m_page->UseEffectFile(QStringLiteral("x"), path));
    EXPECT_FALSE(m_page->SaveEffectFileToDevice(1, QStringLiteral("x"), path));
    EXPECT_EQ(m_messages, QStringList({QStringLiteral("未连接设备"), QStringLiteral("未连接设备")}));
    EXPECT_FALSE(Shown("forbid_operation"));
    // A file that does not exist is refused as well; no message is checked for it.
    EXPECT_FALSE(m_page->UseEffectFile(QStringLiteral("x"), m_dir.filePath(QStringLiteral("missing.dteff"))));
}

TEST_F(EffectPage, MyEffectWhoseFileWasDeletedIsRefusedBeforeAnythingIsSent) {
    const QString path = WriteEffectFile(QStringLiteral("gone"));
    ASSERT_TRUE(m_page->UseEffectFile(QStringLiteral("消失"), path));
    ASSERT_TRUE(WaitFor([&] { return !Shown("forbid_operation"); }));
    // Saves the file-backed current effect into combo index 3, the my-effect slot behind button
    // 10012.
    WhenModal<CDlgSaveEffect>([](CDlgSaveEffect* d) {
        d->SlotCombo()->setCurrentIndex(3);
        d->NameEdit()->setText(QStringLiteral("消失"));
        d->OkButton()->click();
    });
    Button(12100)->setVisible(true);  // hidden while a file is in use; the dialog itself may still save
    m_page->SaveCurrentEffect();
    // The saved slot records that it refers to a file, and the existence check below relies on
    // that.
    ASSERT_EQ(m_ws->MyCustomEffects()[0].fileFlag, 1);
    Button(10001)->click();
    ASSERT_TRUE(QFile::remove(path));
    m_sim->ClearTraffic();
    // The file is gone: the tip names the effect, nothing reaches the card, and the selection
    // stays on 10001.
    Button(10012)->click();
    EXPECT_EQ(TipText(), QStringLiteral("消失音效文件不存在"));
    QTest::qWait(50);
    EXPECT_EQ(ParamFrames(), 0u);
    EXPECT_TRUE(m_sim->FramesFromHost(CMD_EFFECT_FILE_HEADER).empty());
    EXPECT_EQ(CheckedEffectButtons(), std::vector<int>{10001});
}

// Pairs a progress value posted to the window with the bar value it should show.
struct ProgressCase {
    intptr_t lParam;
    int shown;
};

TEST_F(EffectPage, TransferProgressIsClampedToPercent) {
    // Values are clamped into 0 to 100: 150 shows 100 and −5 shows 0, while in-range values pass
    // through.
    for (const ProgressCase c : {ProgressCase{0, 0}, {42, 42}, {150, 100}, {-5, 0}, {100, 100}}) {
        SendWindowMessage(m_main.get(), kMsgUser101, kWParamProgress, c.lParam);
        EXPECT_TRUE(Shown("progress_eff_download"));
        EXPECT_EQ(Named("progress_eff_download")->property("value").toInt(), c.shown) << c.lParam;
    }
    // A result message with lParam 0 hides the bar and reports the failure.
    SendWindowMessage(m_main.get(), kMsgUser101, kWParamResult, 0);
    EXPECT_FALSE(Shown("progress_eff_download"));
    EXPECT_EQ(TipText(), QStringLiteral("使用音效失败!"));
}

// Effect texts keep up to seven characters; longer ones become their first six plus "..". Preset
// texts keep five, else their first four plus "..". Empty stays empty.
TEST(EffectPageTexts, ButtonTextsAreShortenedByLength) {
    struct Case {
        const char* text;
        const char* effect;
        const char* preset;
    };
    const Case cases[] = {
        {"聊天", "聊天", "聊天"},
        {"一二三四五", "一二三四五", "一二三四五"},
        {"一二三四五六", "一二三四五六", "一二三四.."},
        {"一二三四五六七", "一二三四五六七", "一二三四.."},
        {"一二三四五六七八", "一二三四五六..", "一二三四.."},
        {"", "", ""},
    };
    // The table holds UTF-8 literals, so each text is decoded with fromUtf8 before the comparison.
    for (const Case& c : cases) {
        EXPECT_EQ(CEventHandlerEffect::ShortEffectText(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.effect));
        EXPECT_EQ(CEventHandlerEffect::ShortPresetText(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.preset));
    }
}

}  // namespace
}  // namespace k9::test
