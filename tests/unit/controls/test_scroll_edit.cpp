// SScrollText's frame counting and loop types; SEdit2's value steps.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "MouseInput.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/SEdit2.h"
#include "ui/controls/SScrollText.h"

namespace {

// Wide enough to overflow the 60-pixel controls below, so they scroll.
const QString kLong = QStringLiteral("这是一段很长很长的音效名称，放不下就会滚动显示");

// Text that fits in 400 pixels does not scroll, and TextWidth then reports 0 rather than the
// text's width.
TEST(ScrollText, FittingTextDoesNotScroll) {
    ui::SScrollText text;
    text.resize(400, 20);
    text.setText(QStringLiteral("聊天"));
    EXPECT_FALSE(text.IsScrolling());
    EXPECT_EQ(text.TextWidth(), 0);
}

// At the control's default speed the offset stays 0 for two frames, then gains 1 on every third
// frame: 0, 0, 1, 1, 1, 2, …
TEST(ScrollText, SpeedTwentyStepsEveryThirdFrame) {
    ui::SScrollText text;
    text.resize(60, 20);
    text.setText(kLong);
    text.show();
    ASSERT_TRUE(text.IsScrolling());
    std::vector<int> offsets;
    for (int frame = 0; frame < 9; ++frame) {
        text.OnNextFrame();
        offsets.push_back(text.Offset());
    }
    EXPECT_EQ(offsets, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
}

// Roll type 0 starts at offset 0 and type 1 at −60, the control's width. Stepping once per frame
// from the start through TextWidth carries the offset past the text's width and back to the start.
TEST(ScrollText, LoopTypes) {
    for (const int rollType : {0, 1}) {
        SCOPED_TRACE(rollType);
        ui::SScrollText text;
        text.setRolltype(rollType);
        text.setSpeed(0);  // a step every frame
        text.resize(60, 20);
        text.setText(kLong);
        const int start = rollType == 1 ? -60 : 0;
        EXPECT_EQ(text.Offset(), start) << "type 1 starts just beyond the right edge";
        for (int i = start; i <= text.TextWidth(); ++i) text.OnNextFrame();
        EXPECT_EQ(text.Offset(), start) << "after passing the text width the offset starts over";
    }
}

// Up and Down ask for +1 and −1 and Return for 0; other keys type text without a step. The wheel
// gives only the sign of its delta, so −15 still asks for −1.
TEST(Edit2, KeysAndWheelAskForSteps) {
    ui::SEdit2 edit;
    EXPECT_TRUE(ui::IsClass(&edit, "richedit"));
    QSignalSpy spy(&edit, &ui::SEdit2::EventEditValueChanging);
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_A);
    ctl_test::Wheel(&edit, 120);
    ctl_test::Wheel(&edit, -15);
    std::vector<int> steps;
    for (const auto& args : spy) steps.push_back(args.at(0).toInt());
    EXPECT_EQ(steps, (std::vector<int>{1, -1, 0, 1, -1}));
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
}

// A double click selects the whole text, spaces included, not just the word under the pointer.
TEST(Edit2, DoubleClickSelectsAll) {
    ui::SEdit2 edit;
    edit.setText(QStringLiteral("12 dB"));
    QTest::mouseDClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(3, 5));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("12 dB"));
}

}  // namespace
