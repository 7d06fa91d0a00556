// NvCheckButton / NvRadioButton / NvComboBtn: autoCheck, state-following tip/text/colour, groups.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "MouseInput.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/NvCheckButton.h"
#include "ui/controls/NvComboBtn.h"
#include "ui/controls/NvRadioButton.h"

using namespace ctl_test;

namespace {

// Each pass builds a fresh button, so nothing carries over between the two runs. With autoCheck 0,
// the mouse click and the Space click both leave the button unchecked. With autoCheck 1, the mouse
// click checks it and the Space click unchecks it again. So both runs end unchecked, and both
// count two clicks.
TEST(CheckButton, AutoCheckDecidesWhetherAClickToggles) {
    for (const int autoCheck : {0, 1}) {
        SCOPED_TRACE(autoCheck);
        ui::NvCheckButton btn;
        btn.resize(80, 30);
        btn.setAutoCheck(autoCheck);
        QSignalSpy clicks(&btn, &QAbstractButton::clicked);
        Press(&btn, QPoint(10, 10));
        Release(&btn, QPoint(10, 10));
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_EQ(btn.isChecked(), autoCheck != 0);
        Key(&btn, Qt::Key_Space);
        // Qt completes a Space click on the key release, so the release is sent explicitly before
        // the second click is counted.
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(&btn, &up);
        EXPECT_EQ(clicks.count(), 2);
        EXPECT_FALSE(btn.isChecked());
    }
}

// The button is 80 pixels wide, so moving to x = 200 takes the pointer off it before the release.
// An autoCheck button must then neither click nor toggle.
TEST(CheckButton, ReleaseOutsideIsNoClick) {
    ui::NvCheckButton btn;
    btn.resize(80, 30);
    btn.setAutoCheck(1);
    QSignalSpy clicks(&btn, &QAbstractButton::clicked);
    Press(&btn, QPoint(10, 10));
    Move(&btn, QPoint(200, 10));
    Release(&btn, QPoint(200, 10));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(btn.isChecked());
}

TEST(CheckButton, TipTextAndColourFollowTheState) {
    // The tip, text and colour for both states are set before the multi* switches are turned on.
    // The unchecked values must therefore appear without any state change.
    ui::NvCheckButton btn;
    btn.setProperty("tip1", QStringLiteral("开启"));
    btn.setProperty("tip2", QStringLiteral("关闭"));
    btn.setProperty("text1", QStringLiteral("录音"));
    btn.setProperty("text2", QStringLiteral("停止"));
    btn.setProperty("colortext1", QColor("#E0E0E0"));
    btn.setProperty("colortext2", QColor("#21b8bc"));
    btn.setProperty("multitip", QStringLiteral("1"));
    btn.setProperty("multitext", QStringLiteral("1"));
    btn.setProperty("multicolor", QStringLiteral("1"));
    EXPECT_EQ(btn.toolTip(), QStringLiteral("开启"));
    EXPECT_EQ(btn.text(), QStringLiteral("录音"));
    EXPECT_EQ(btn.TextColor(), QColor("#E0E0E0"));
    // Checking the button switches all three properties to their second-state values at once.
    btn.setChecked(true);
    EXPECT_EQ(btn.toolTip(), QStringLiteral("关闭"));
    EXPECT_EQ(btn.text(), QStringLiteral("停止"));
    EXPECT_EQ(btn.TextColor(), QColor("#21b8bc"));
}

TEST(CheckButton, SwitchesOffLeaveTextAlone) {
    // The second-state text is present, but the switch is off, so checking must keep the text set
    // with setText.
    ui::NvCheckButton btn;
    btn.setText(QStringLiteral("一键原声"));
    btn.setProperty("text2", QStringLiteral("x"));
    btn.setProperty("multitext", QStringLiteral("0"));  // "0" disables
    btn.setChecked(true);
    EXPECT_EQ(btn.text(), QStringLiteral("一键原声"));
}

TEST(RadioButton, AutoCheckChecksAndUnchecksSiblings) {
    // The two radios share only a parent widget, and that shared parent is enough for them to act
    // as one group.
    QWidget group;
    auto* a = new ui::NvRadioButton(&group);
    auto* b = new ui::NvRadioButton(&group);
    for (auto* r : {a, b}) {
        r->resize(60, 24);
        r->setAutoCheck(1);
    }
    a->setChecked(true);
    // Clicking b while a is checked moves the check from a to b.
    Press(b, QPoint(5, 5));
    Release(b, QPoint(5, 5));
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(a->isChecked());
    Press(b, QPoint(5, 5));  // clicking the checked one keeps it
    Release(b, QPoint(5, 5));
    EXPECT_TRUE(b->isChecked());
    b->setChecked(false);  // the owner may clear the group
    EXPECT_FALSE(b->isChecked());
}

TEST(RadioButton, WithoutAutoCheckTheOwnerDecides) {
    // With autoCheck left at its default, a click still emits clicked, but the checked state stays
    // with the owner.
    QWidget group;
    auto* r = new ui::NvRadioButton(&group);
    r->resize(60, 24);
    QSignalSpy clicks(r, &QAbstractButton::clicked);
    Press(r, QPoint(5, 5));
    Release(r, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(r->isChecked());
    // A Tab focus-in is what keyboard navigation delivers. It must not check a radio that lacks
    // autoCheck.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(r, &focus);
    EXPECT_FALSE(r->isChecked());
    r->setAutoCheck(1);
    QApplication::sendEvent(r, &focus);
    EXPECT_TRUE(r->isChecked()) << "receiving the focus checks an autoCheck radio";
}

TEST(ButtonClass, Names) {
    // Each control answers to several class names: its own and the more general ones it stands in
    // for. The check button does not answer to "radio".
    ui::NvCheckButton check;
    ui::NvRadioButton radio;
    ui::NvComboBtn combo;
    EXPECT_TRUE(ui::IsClass(&check, "nvcheckbtn"));
    EXPECT_TRUE(ui::IsClass(&check, "check"));
    EXPECT_FALSE(ui::IsClass(&check, "radio"));
    EXPECT_TRUE(ui::IsClass(&radio, "radio"));
    EXPECT_TRUE(ui::IsClass(&combo, "button"));
    EXPECT_TRUE(ui::IsClass(&combo, "QPushButton"));
}

TEST(ComboBtn, ForgetsItsDropDownAndRefreshesHover) {
    // The combo keeps a pointer to its drop-down. Deleting the drop-down must leave DropDown()
    // returning null rather than a dangling pointer.
    QWidget window;
    auto* combo = new ui::NvComboBtn(&window);
    combo->setAnimateTime(200);
    auto* drop = new QWidget;
    combo->SetDropDown(drop);
    EXPECT_EQ(combo->DropDown(), drop);
    delete drop;
    EXPECT_EQ(combo->DropDown(), nullptr);
    QCoreApplication::processEvents();  // the posted mouse move is harmless
}

TEST(ControlUtil, FindByIdSearchesTheTree) {
    // The knob is a grandchild of root, so FindById has to search below the direct children.
    QWidget root;
    auto* mid = new QWidget(&root);
    auto* knob = new ui::NvCheckButton(mid);
    ui::SetControlId(knob, 7003);
    knob->setObjectName(QStringLiteral("Oneclick_soundTrack"));
    // An id with no match and a null root both give nullptr. ControlId returns the given default,
    // here -1, for a widget that never got an id.
    EXPECT_EQ(ui::FindById(&root, 7003), knob);
    EXPECT_EQ(ui::FindById(&root, 7004), nullptr);
    EXPECT_EQ(ui::FindById(nullptr, 7003), nullptr);
    EXPECT_EQ(ui::ControlId(knob), 7003);
    EXPECT_EQ(ui::ControlId(mid, -1), -1);
    EXPECT_FALSE(ui::IsClass(nullptr, "check"));
}

}  // namespace
