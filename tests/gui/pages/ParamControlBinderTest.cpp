// The control binder against plain widgets and the program's own controls, with a fake workspace
// that records what the binder asks of it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "ui/controls/ControlUtil.h"
#include "ui/controls/NvCheckButton.h"
#include "ui/controls/NvRadioButton.h"
#include "ui/controls/NvRotaryKnob.h"
#include "ui/controls/NvSlider.h"
#include "ui/pages/ParamControlBinder.h"

namespace k9 {
namespace {

// Stands in for the workspace the binder is templated on. It records each change the binder
// reports and keeps the last value per parameter, which the binder reads back when it shows
// parameters and after a change.
struct FakeWorkSpace {
    // Every reported (parameter, value) pair in arrival order, with duplicates kept. Tests compare
    // the whole vector, so any extra or missing report fails them.
    std::vector<std::pair<int, int>> changes;
    std::map<int, int> values;
    // Takes the change with the model's mute rule: only a microphone volume above 0 unmutes.
    void OnControlChanged(int paramId, int v) {
        changes.emplace_back(paramId, v);
        values[paramId] = v;
        // Example: volume 4 clears the mute to 0, but volume 0 leaves the mute as it was. The
        // MuteTest cases rely on both halves of this rule.
        if (paramId == kParamMicVolume && v != 0) values[kParamMicMute] = 0;
    }
    // A parameter never set reads as 0, so a test that seeds no values sees the mute off and the
    // volume at 0.
    int Value(int paramId) const {
        auto it = values.find(paramId);
        return it == values.end() ? 0 : it->second;
    }
};

using Binder = CParamControlBinder<FakeWorkSpace>;

// The widget is parented to `parent`, so it dies with the test's root. The id it is tagged with is
// the number that Bind and UpdateControl use to refer to it.
template <class W>
W* Make(QWidget* parent, int id) {
    auto* w = new W(parent);
    ui::SetControlId(w, id);
    return w;
}

// Members are destroyed in reverse order, so the binder goes first, then the workspace, then root
// and the widgets under it.
class BinderTest : public ::testing::Test {
  protected:
    // Workspace, root and definitions are all handed over before any test calls Bind.
    void SetUp() override {
        binder.SetWorkSpace(&ws);
        binder.SetRoot(&root);
        binder.SetParamDefs(ParamTable());
    }
    QWidget root;
    FakeWorkSpace ws;
    Binder binder;
};

// Uses a throwaway binder with no workspace, and a root holding no widget with id 1. It binds the
// parameter to control id 1 with -1 in the kind slot and copies the binding out before the binder
// and root go away. The FormatValue tests only need this copy.
ParamBinding BindingOf(int paramId) {
    QWidget root;
    Binder b;
    b.SetParamDefs(ParamTable());
    b.SetRoot(&root);
    b.Bind(paramId, -1, 1);
    return *b.Binding(1);
}

// `x` is a display value as a user might type it; `raw` and `text` are what FormatValue must turn
// it into.
struct FormatCase {
    int param;
    double x;
    int raw;
    const char* text;
};

// How the pages show each parameter unless a binding asks otherwise: the model holds only values.
TEST(DefaultControlKind, FollowsTheParameter) {
    // Ids 4 and 44 and -1 get no control, just as Bind refuses id 44 below.
    const std::map<int, ControlKind> cases = {
        {0, ControlKind::kSlider},   {3, ControlKind::kSlider},  {4, ControlKind::kUnbound},
        {5, ControlKind::kSwitch},   {11, ControlKind::kSwitch}, {15, ControlKind::kSlider},
        {24, ControlKind::kSlider},  {25, ControlKind::kSwitch}, {33, ControlKind::kRadio},
        {34, ControlKind::kRadio},   {43, ControlKind::kSlider}, {44, ControlKind::kUnbound},
        {-1, ControlKind::kUnbound},
    };
    // Kinds are compared as ints so a failure prints numbers, and the id is streamed to name the
    // failing case.
    for (const auto& [id, kind] : cases) EXPECT_EQ(int(DefaultControlKind(id)), int(kind)) << id;
}

TEST(BinderFormatValue, ConvertsDisplayValuesOfTheTable) {
    // Param 15 shows raw 120 as 0.0 and raw 150 as 3.0, a tenth per step. Values past either end
    // clamp: 20.0 gives 240 ("12.0") and -20.0 gives 0 ("-12.0"). Between steps the value goes
    // down, not to the nearest: 1599 on param 41 gives raw 15 shown as 1500, and 4.9 on param 0
    // gives 4.
    const FormatCase cases[] = {
        {15, 3.0, 150, "3.0"},   {15, -12.0, 0, "-12.0"},  {15, 20.0, 240, "12.0"},  {15, 0.0, 120, "0.0"},
        {15, -11.8, 2, "-11.8"}, {15, -20.0, 0, "-12.0"},  {3, -20.0, 70, "-20"},    {3, -100.0, 0, "-90"},
        {3, 5.0, 87, "-3"},      {41, 1500.0, 15, "1500"}, {41, 1599.0, 15, "1500"}, {31, 0.0, 125, "0"},
        {31, -125.0, 0, "-125"}, {0, 1e12, 9, "9"},        {0, -1e12, 0, "0"},       {0, 4.9, 4, "4"},
        {42, 160.0, 160, "160"},
    };
    for (const auto& c : cases) {
        // A fresh const binder per case shows that FormatValue needs no definitions or workspace
        // of its own, only the binding passed in.
        const Binder binder;
        const auto [raw, text] = binder.FormatValue(BindingOf(c.param), c.x);
        EXPECT_EQ(raw, c.raw) << "param " << c.param << " x " << c.x;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << "param " << c.param << " x " << c.x;
    }
}

TEST(BinderFormatValue, NotANumberGivesTheMinimum) {
    const Binder binder;
    // NaN gives the bottom raw value, 0. Infinity clamps to the top, which is 87 for param 3.
    EXPECT_EQ(binder.FormatValue(BindingOf(3), std::numeric_limits<double>::quiet_NaN()).first, 0);
    EXPECT_EQ(binder.FormatValue(BindingOf(3), std::numeric_limits<double>::infinity()).first, 87);
}

TEST(BinderFormatValue, EveryRawValueOfTheTableSurvivesTheRoundTrip) {
    const Binder binder;
    for (const ParamDef& def : ParamTable()) {
        const ParamBinding b = BindingOf(int(def.id));
        // Every raw value from minRaw to maxRaw, ends included, must come back unchanged from its
        // own display value. ASSERT stops at the first parameter that breaks.
        for (int raw = def.minRaw; raw <= def.maxRaw; ++raw) {
            ASSERT_EQ(binder.FormatValue(b, double(b.Display(raw))).first, raw) << "param " << def.id;
        }
    }
}

TEST(BinderFormatValue, IsTheModelsConversion) {
    // The panel shows exactly what k9ctl prints and reads back what k9ctl would.
    const Binder binder;
    for (const ParamDef& def : ParamTable()) {
        const ParamBinding b = BindingOf(int(def.id));
        for (int raw = def.minRaw; raw <= def.maxRaw; ++raw) {
            // Both results are checked against the model's free functions: the raw value against
            // RawFromDisplay and the text against FormatDisplay.
            const auto [value, text] = binder.FormatValue(b, double(DisplayValue(def, raw)));
            ASSERT_EQ(value, RawFromDisplay(def, DisplayValue(def, raw))) << def.name;
            ASSERT_EQ(text, FormatDisplay(def, raw)) << def.name;
        }
    }
}

TEST_F(BinderTest, BindUnknownParameterFails) {
    // Id 44 is not in the table, so Bind returns false and stores nothing.
    EXPECT_FALSE(binder.Bind(44, -1, 8000));
    EXPECT_EQ(binder.BindingCount(), 0u);
}

TEST_F(BinderTest, InitControlShowsTheInitialValues) {
    auto* knob = Make<ui::NvRotaryKnob>(&root, 8000);
    auto* text = Make<QLabel>(&root, 6000);
    auto* slider = Make<ui::NvSlider>(&root, 2025);
    auto* eqText = Make<QLabel>(&root, 6025);
    auto* mute = Make<ui::NvCheckButton>(&root, 7007);
    auto* boost = Make<QCheckBox>(&root, 7000);
    // The knob is bound together with its text and the mute button, and the text gets a second
    // binding back to the knob.
    binder.Bind(0, -1, 8000, 6000, 7007);
    binder.Bind(0, 8, 6000, 8000);
    binder.Bind(15, -1, 2025, 6025);
    binder.Bind(15, 8, 6025, 2025);
    binder.Bind(5, -1, 7007);
    binder.Bind(6, -1, 7000);
    // These values come from the definitions, not the workspace, whose Value would give 0. For
    // example, slider value 12 on param 15 is shown as "-10.8".
    EXPECT_EQ(knob->minimum(), 0);
    EXPECT_EQ(knob->maximum(), 9);
    EXPECT_EQ(knob->value(), 6);
    EXPECT_EQ(text->text(), "6");
    EXPECT_EQ(slider->maximum(), 240);
    EXPECT_EQ(slider->value(), 12);
    EXPECT_EQ(eqText->text(), "-10.8");
    EXPECT_FALSE(mute->isChecked());
    EXPECT_TRUE(boost->isChecked());
    EXPECT_EQ(binder.ControlOfParam(0), 6000);  // the last binding made for the parameter
    EXPECT_EQ(binder.ControlsOfParam(0), (std::vector<int>{6000, 8000}));
    EXPECT_TRUE(ws.changes.empty());
}

TEST_F(BinderTest, EventsRaisedWhileSettingUpAreIgnored) {
    auto* slider = Make<QSlider>(&root, 2025);
    slider->setRange(0, 1000);
    slider->setValue(500);  // the binder's range change moves it, and QSlider reports every move
    // Binding moves the slider to 12 in range 0..240. Those moves happen while binding, so none
    // may reach the workspace.
    binder.Bind(15, -1, 2025);
    EXPECT_EQ(slider->value(), 12);
    EXPECT_TRUE(ws.changes.empty());
    slider->setValue(30);  // now it is the user's
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{15, 30}}));
}

TEST_F(BinderTest, KeyRadioButtonsFollowTheOptionInTheirId) {
    std::vector<ui::NvRadioButton*> keys;
    // The option number sits in the thousands digits: 600019 + 1000 * k is key option k, 0 to 11.
    for (int k = 0; k < 12; ++k) keys.push_back(Make<ui::NvRadioButton>(&root, 600019 + 1000 * k));
    for (int k = 0; k < 12; ++k) binder.Bind(34, -1, 600019 + 1000 * k);
    // The last id bound for the parameter is returned, 611019 for k = 11.
    EXPECT_EQ(binder.ControlOfParam(34), 611019);
    EXPECT_EQ(keys[1]->text(), "Db");
    EXPECT_EQ(keys[11]->text(), "B");
    EXPECT_TRUE(keys[0]->isChecked());

    // A value sent to any one button of the group checks only the button for that option, here
    // number 5, and reports nothing.
    binder.UpdateControl(binder.ControlOfParam(34), 5);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(keys[k]->isChecked(), k == 5) << k;
    EXPECT_TRUE(ws.changes.empty());

    keys[3]->click();  // "autoCheck" off: the binder checks it
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{34, 3}}));
    for (int k = 0; k < 12; ++k) EXPECT_EQ(keys[k]->isChecked(), k == 3) << k;
}

TEST_F(BinderTest, PlainRadioButtonClickedAgainStaysChecked) {
    std::vector<QRadioButton*> scale;
    for (int k = 0; k < 2; ++k) {
        scale.push_back(Make<QRadioButton>(&root, 600018 + 1000 * k));
        // With auto-exclusivity off, only the binder keeps a single button checked.
        scale.back()->setAutoExclusive(false);
        binder.Bind(33, -1, 600018 + 1000 * k);
    }
    scale[1]->click();
    scale[1]->click();  // Qt would uncheck it; an option stays chosen
    // The binder re-checks the button and reports the same option again; duplicate reports are not
    // filtered out.
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{33, 1}, {33, 1}}));
    EXPECT_FALSE(scale[0]->isChecked());
    EXPECT_TRUE(scale[1]->isChecked());
}

TEST_F(BinderTest, RadioButtonBeyondTheLabelsKeepsItsText) {
    // The button's option has no label, so its text is left alone.
    auto* radio = Make<ui::NvRadioButton>(&root, 602018);  // option 2; the scale has two labels
    radio->setText("keep");
    binder.Bind(33, -1, 602018);
    EXPECT_EQ(radio->text(), "keep");
}

TEST_F(BinderTest, EqualiserSliderShowsDecibelsAndFollowsTheWorkspace) {
    auto* slider = Make<ui::NvSlider>(&root, 2025);
    auto* text = Make<QLabel>(&root, 6025);
    binder.Bind(15, -1, 2025, 6025);
    binder.Bind(15, 8, 6025, 2025);
    // Setting 149 from the program reports nothing, so the key press that follows is the only
    // change.
    binder.UpdateControl(2025, 149);
    ASSERT_TRUE(ws.changes.empty());
    QTest::keyClick(slider, Qt::Key_Up);  // the user moves it to 150
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{15, 150}}));
    EXPECT_EQ(text->text(), "3.0");

    // A value pushed from outside moves the slider and refreshes the bound text as well.
    binder.UpdateControl(binder.ControlOfParam(15), 120);
    EXPECT_EQ(slider->value(), 120);
    EXPECT_EQ(text->text(), "0.0");
    binder.UpdateControl(2025, 240);
    EXPECT_EQ(text->text(), "12.0");
    EXPECT_EQ(ws.changes.size(), 1u);
}

// The knob, its text and the mute box are bound together, so a volume change can refresh the mute
// box. Each test starts with the volume at 3.
class MuteTest : public BinderTest {
  protected:
    void SetUp() override {
        BinderTest::SetUp();
        knob = Make<ui::NvRotaryKnob>(&root, 8000);
        text = Make<QLabel>(&root, 6000);
        mute = Make<QCheckBox>(&root, 7007);
        binder.Bind(0, -1, 8000, 6000, 7007);
        binder.Bind(0, 8, 6000, 8000);
        binder.Bind(5, -1, 7007);
        // The knob is set to 3 without a report, so Key_Up reports exactly 4.
        binder.UpdateControl(8000, 3);
    }
    ui::NvRotaryKnob* knob = nullptr;
    QLabel* text = nullptr;
    QCheckBox* mute = nullptr;
};

TEST_F(MuteTest, TurningTheMicrophoneKnobSwitchesMuteOff) {
    ws.values[kParamMicMute] = 1;
    // Model and screen both start muted.
    binder.UpdateControl(7007, 1);
    ASSERT_TRUE(mute->isChecked());
    QTest::keyClick(knob, Qt::Key_Up);
    // The fake clears the mute for volume 4, and the binder shows the model's state, so the box
    // goes unchecked.
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_FALSE(mute->isChecked());
    EXPECT_EQ(text->text(), "4");
}

TEST_F(MuteTest, TurningTheMicrophoneKnobToZeroKeepsMuteOn) {
    // The knob is at 1 so that one Key_Down reaches 0, which the fake leaves muted.
    binder.UpdateControl(8000, 1);
    ws.values[kParamMicVolume] = 1;
    ws.values[kParamMicMute] = 1;
    binder.UpdateControl(7007, 1);
    QTest::keyClick(knob, Qt::Key_Down);
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_TRUE(mute->isChecked());  // the model kept the mute, so does the screen
    EXPECT_EQ(text->text(), "0");
}

TEST_F(MuteTest, ShowParamsPullsTheWorkspaceValues) {
    ws.values[kParamMicVolume] = 7;
    ws.values[kParamMicMute] = 1;
    // Id 13 has no control in this fixture and is passed over. Showing values never reports a
    // change back.
    binder.ShowParams(std::vector<int>{kParamMicVolume, kParamMicMute, 13});
    EXPECT_EQ(knob->value(), 7);
    EXPECT_EQ(text->text(), "7");
    EXPECT_TRUE(mute->isChecked());
    EXPECT_TRUE(ws.changes.empty());
}

TEST_F(MuteTest, ClickingMuteSendsItsState) {
    mute->click();
    mute->click();
    // Each click reports the box's new state: 1, then 0.
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{5, 1}, {5, 0}}));
    EXPECT_FALSE(mute->isChecked());
}

TEST_F(BinderTest, SwitchWhoseOwnerSetsTheStateIsCheckedByTheBinder) {
    auto* sw = Make<ui::NvCheckButton>(&root, 7005);
    // With auto-check off, the click itself leaves the state alone. The binder toggles it and
    // reports the result.
    sw->setAutoCheck(0);
    binder.Bind(11, -1, 7005);
    sw->click();
    EXPECT_TRUE(sw->isChecked());
    sw->click();
    EXPECT_FALSE(sw->isChecked());
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{11, 1}, {11, 0}}));
}

TEST_F(BinderTest, PushButtonSendsZero) {
    auto* button = Make<QPushButton>(&root, 7010);
    // Forcing the push-button kind makes a click report 0.
    binder.Bind(9, int(ControlKind::kPushButton), 7010);
    button->click();
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{9, 0}}));
}

TEST_F(BinderTest, ComboSelectionByTheBinderIsNoUserChange) {
    auto* combo = Make<QComboBox>(&root, 5000);
    // Binding fills the combo with the twelve key labels, where option 2 is "D".
    binder.Bind(34, int(ControlKind::kCombo), 5000);
    ASSERT_EQ(combo->count(), 12);
    EXPECT_EQ(combo->itemText(2), "D");
    // Selecting from the program is not reported, but the setCurrentIndex that follows is.
    binder.UpdateControl(5000, 4);
    EXPECT_EQ(combo->currentIndex(), 4);
    EXPECT_TRUE(ws.changes.empty());
    combo->setCurrentIndex(7);  // as the user's pick
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{34, 7}}));
}

TEST_F(BinderTest, EventsNotForTheBinderAreNotHandled) {
    auto* knob = Make<ui::NvRotaryKnob>(&root, 8001);
    auto* stray = Make<QPushButton>(&root, 1234);
    auto* text = Make<QLabel>(&root, 6001);
    EXPECT_FALSE(binder.HandleEvent({BinderEvent::Type::kSliderPos, knob, 3}));  // nothing bound yet
    binder.Bind(1, -1, 8001, 6001);
    binder.Bind(1, 8, 6001, 8001);
    EXPECT_FALSE(binder.HandleEvent({BinderEvent::Type::kCommand, stray, 0}));  // no binding
    EXPECT_FALSE(binder.HandleEvent({BinderEvent::Type::kCommand, knob, 0}));   // a click on a knob
    EXPECT_FALSE(binder.HandleEvent({BinderEvent::Type::kOther, knob, 3}));
    EXPECT_FALSE(binder.HandleEvent({BinderEvent::Type::kCommand, text, 0}));  // a click on a text
    EXPECT_TRUE(binder.HandleEvent({BinderEvent::Type::kSliderPos, knob, 3}));

    // A binder without definitions handles no event. The only change in the log is the one the
    // bound binder took above.
    Binder unset;  // no definitions handed over yet
    unset.SetRoot(&root);
    EXPECT_FALSE(unset.HandleEvent({BinderEvent::Type::kSliderPos, knob, 3}));
    EXPECT_EQ(ws.changes, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(BinderTest, UnboundControlIdShowsNothing) {
    auto* text = Make<QLabel>(&root, 6099);
    text->setText("x");
    // An id with no binding leaves its widget as it was.
    binder.UpdateControl(6099, 5);
    EXPECT_EQ(text->text(), "x");
}

TEST_F(BinderTest, RebindingAControlReplacesItsParameter) {
    Make<ui::NvRotaryKnob>(&root, 8000);
    // Binding the same control to param 1 drops its binding to param 0, so the count stays at 1.
    binder.Bind(0, -1, 8000);
    binder.Bind(1, -1, 8000);
    EXPECT_TRUE(binder.ControlsOfParam(0).empty());
    EXPECT_EQ(binder.ControlsOfParam(1), std::vector<int>{8000});
    EXPECT_EQ(binder.BindingCount(), 1u);
}

// This passes only if the slider stops reaching the binder once the binder is destroyed, so later
// moves report to nobody.
TEST(BinderLifetime, ControlsOutlivingTheBinderReachNobody) {
    QWidget root;
    FakeWorkSpace ws;
    auto* knob = Make<QSlider>(&root, 8000);
    {
        Binder binder;
        binder.SetWorkSpace(&ws);
        binder.SetRoot(&root);
        binder.SetParamDefs(ParamTable());
        binder.Bind(0, -1, 8000);
    }
    knob->setValue(5);
    EXPECT_TRUE(ws.changes.empty());
}

}  // namespace
}  // namespace k9
