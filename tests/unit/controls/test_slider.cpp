// NvSlider / NvSlider2: jump to a clicked point, relative drag, value tip, wheel and keys.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MouseInput.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/NvSlider.h"
#include "ui/controls/NvSlider2.h"
#include "ui/controls/SSimpleToolTip.h"

using namespace ctl_test;
using ui::NvSlider;

namespace {

// An EQ band slider: vertical, thumb in the rail, 0..240, with a rail 80 pixels high.
class VerticalSliderTest : public ::testing::Test {
  protected:
    // The rail spans the full 80-pixel height, so rail and widget coordinates agree vertically.
    void SetUp() override {
        slider.setVertical(true);
        slider.setThumbInRail(true);
        slider.setRange(0, 240);
        slider.resize(17, 80);
    }
    NvSlider slider;
};

TEST_F(VerticalSliderTest, ClickOnTheRailJumpsToThePoint) {
    ASSERT_EQ(slider.RailRect().height(), 80);
    QSignalSpy spy(&slider, &NvSlider::EventSliderPos);
    Press(&slider, QPoint(8, 60));  // 20 pixels above the rail's bottom
    EXPECT_EQ(slider.value(), 60);  // 241 × 20 div 80
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 60);
}

// After the press, moves count from the press point at 241 div 80 = 3 values per pixel, on top of
// the value the press set.
TEST_F(VerticalSliderTest, DragMovesByRangePerPixel) {
    Press(&slider, QPoint(8, 60));
    QSignalSpy spy(&slider, &NvSlider::EventSliderPos);
    Move(&slider, QPoint(8, 59));  // one pixel up: + 241 div 80
    EXPECT_EQ(slider.value(), 63);
    Move(&slider, QPoint(8, 61));  // one pixel below the start: − 3
    EXPECT_EQ(slider.value(), 57);
    Move(&slider, QPoint(8, 61));  // no change, no event
    EXPECT_EQ(spy.count(), 2);
    Move(&slider, QPoint(8, -500));  // far beyond the top: limited to max
    EXPECT_EQ(slider.value(), 240);
    Release(&slider, QPoint(8, -500));
    Move(&slider, QPoint(8, 70));  // no longer dragging
    EXPECT_EQ(slider.value(), 240);
}

// A press on the thumb keeps the value and fires nothing; dragging 2 pixels up still adds 2 · 3 =
// 6.
TEST_F(VerticalSliderTest, GrabbingTheThumbDoesNotJump) {
    slider.setValue(120);
    const QRect thumb = slider.ThumbRect();
    ASSERT_EQ(slider.HitTest(thumb.center()), NvSlider::kPartThumb);
    QSignalSpy spy(&slider, &NvSlider::EventSliderPos);
    Press(&slider, thumb.center());
    EXPECT_EQ(slider.value(), 120);
    EXPECT_EQ(spy.count(), 0);
    Move(&slider, thumb.center() - QPoint(0, 2));
    EXPECT_EQ(slider.value(), 126);
}

// The wheel at 240 fires though the value cannot rise. The four events are that one, 239, then 239
// − 48 = 191 after PageDown and 0 after End.
TEST_F(VerticalSliderTest, WheelAndKeysFire) {
    slider.setValue(240);
    QSignalSpy spy(&slider, &NvSlider::EventSliderPos);
    Wheel(&slider, 120);
    EXPECT_EQ(slider.value(), 240);
    Wheel(&slider, -120);
    EXPECT_EQ(slider.value(), 239);
    Key(&slider, Qt::Key_PageDown);  // − 240 div 5
    EXPECT_EQ(slider.value(), 191);
    Key(&slider, Qt::Key_End);
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(spy.count(), 4);
}

// Horizontal sliders count from the left edge: 20 pixels give 60, and one more pixel adds 3, as in
// the vertical case.
TEST(HorizontalSlider, ClickJumpsFromTheLeft) {
    NvSlider slider;
    slider.setThumbInRail(true);
    slider.setRange(0, 240);
    slider.resize(80, 12);
    Press(&slider, QPoint(20, 6));
    EXPECT_EQ(slider.value(), 60);
    Move(&slider, QPoint(21, 6));
    EXPECT_EQ(slider.value(), 63);
}

// The tip shows value + delta, so 12 with delta −12 reads 0. The tip exists only while a slider
// with showPercent set uses it, and it is destroyed with its last user.
TEST(SliderValueTip, ShownOnlyWithShowPercentAndOffsetByDelta) {
    {
        NvSlider slider;
        slider.setRange(0, 24);
        slider.resize(100, 12);
        slider.setDelta(-12);
        slider.setValue(12);
        EXPECT_EQ(slider.TipText(), QStringLiteral("0"));
        Press(&slider, QPoint(10, 6));
        Move(&slider, QPoint(60, 6));
        EXPECT_EQ(ui::SSimpleToolTip::Instance(), nullptr) << "showPercent 0 shows no tip";

        slider.setShowPercent(1);
        Move(&slider, QPoint(90, 6));
        ui::SSimpleToolTip* tip = ui::SSimpleToolTip::Instance();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->isVisible());
        EXPECT_EQ(tip->Text(), slider.TipText());
        Release(&slider, QPoint(90, 6));
        EXPECT_TRUE(tip->isVisible()) << "the pointer rests on the thumb: the tip stays as its hover tip";
        Move(&slider, QPoint(2, 6));
        EXPECT_FALSE(tip->isVisible()) << "leaving the thumb hides it";
        EXPECT_TRUE(tip->Text().isEmpty());
        EXPECT_EQ(ui::SSimpleToolTip::RefCount(), 1);
    }
    EXPECT_EQ(ui::SSimpleToolTip::Instance(), nullptr) << "the last slider using the tip destroys it";
}

// Both sliders use one tip, which counts each of them.
TEST(SliderValueTip, SharedBetweenSliders) {
    NvSlider a, b;
    for (NvSlider* s : {&a, &b}) {
        s->setShowPercent(1);
        s->resize(100, 12);
        Press(s, QPoint(10, 6));
        Move(s, QPoint(50, 6));
        Release(s, QPoint(50, 6));
    }
    EXPECT_EQ(ui::SSimpleToolTip::RefCount(), 2);
}

// NvSlider2 fills between selectPos and the value, on either side, so the filled rects above and
// below 50 touch without a gap or an overlap. The Right key then moves 20 to 21 and shows it in
// the tip.
TEST(Slider2, FilledPartRunsFromSelectPosAndTipFollowsKeys) {
    ui::NvSlider2 slider;
    slider.setRange(0, 100);
    slider.setThumbInRail(true);
    slider.resize(100, 12);
    slider.setSelectPos(50);
    slider.setValue(80);
    const QRect up = slider.PosRect();
    slider.setValue(20);
    const QRect down = slider.PosRect();
    EXPECT_EQ(up.left(), down.right() + 1) << "both sides meet at selectPos";
    slider.setShowPercent(1);
    Key(&slider, Qt::Key_Right);
    ASSERT_NE(ui::SSimpleToolTip::Instance(), nullptr);
    EXPECT_EQ(ui::SSimpleToolTip::Instance()->Text(), QStringLiteral("21"));
}

// thumbInRail-x is not a declared property, so setProperty returns false yet stores it as a
// dynamic property. thumbInRailX reads that property and takes 0x4 as 4.
TEST(SliderClass, Names) {
    ui::NvSlider2 s2;
    NvSlider s1;
    for (const char* name : {"nvslider2", "nvslider", "sliderbar", "progress"})
        EXPECT_TRUE(ui::IsClass(&s2, name));
    EXPECT_FALSE(ui::IsClass(&s1, "nvslider2"));
    EXPECT_TRUE(s1.setProperty("thumbInRail-x", QStringLiteral("0x4")) == false);  // dynamic property
    EXPECT_EQ(s1.thumbInRailX(), 4);
}

}  // namespace
