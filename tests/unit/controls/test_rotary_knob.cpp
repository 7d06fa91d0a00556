// NvRotaryKnob: the point-to-value mapping (π as 3.14), the wrap guards across the gap, wheel and
// keys, attributes, and what the painter draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <cmath>
#include <numbers>

#include "MouseInput.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/KnobPainter.h"
#include "ui/controls/NvRotaryKnob.h"

using namespace ctl_test;
using ui::NvRotaryKnob;

namespace {

// A main-window knob: 82 × 80, gap 70°, range 0..100; the centre is (41, 40).
class KnobTest : public ::testing::Test {
  protected:
    // The 70° gap leaves 360 − 70 = 290 degrees of scale for the 0..100 range, and the value is
    // reset to 0 so each test starts at the scale's start.
    void SetUp() override {
        knob.setIncludedAngle(70);
        knob.setFgRadius(32);
        knob.setDotRadius(25);
        knob.setRange(0, 100);
        knob.resize(82, 80);
        knob.setValue(0);
        knob.show();
    }
    // Builds a point from an offset to the centre; y grows downward, so a negative dy lies above
    // the centre.
    static QPoint At(int dx, int dy) { return QPoint(41 + dx, 40 + dy); }
    NvRotaryKnob knob;
};

TEST_F(KnobTest, GeometryFollowsSize) {
    EXPECT_EQ(knob.Centre(), QPoint(41, 40));
    // 125 = 90 + 70 / 2: in screen angles, where 90° points down, the scale begins half the gap
    // clockwise from straight down.
    EXPECT_DOUBLE_EQ(knob.StartAngle(), 125.0);
    // Each of the 290 degrees of scale is worth 100 / 290 ≈ 0.345 of a value.
    EXPECT_DOUBLE_EQ(knob.ValuePerDegree(), 100.0 / 290.0);
    // The dot starts at the lower left end of the scale: d = 55° with π as 3.14.
    EXPECT_EQ(knob.DotPos(), QPoint(26, 60));
}

// One press point: its offset from the centre, the expected sweep in degrees from the scale's
// start (−1 where the sweep is not checked) and the expected value.
struct MapCase {
    const char* where;
    QPoint offset;
    double sweep;
    int value;
};

// Sweep = screen angle − 125, so left (180°) gives 55 and each quarter turn adds 90. The value is
// sweep · 100 / 290 truncated, e.g. 55 → 18.97 → 18 and 235 → 81.03 → 81, while 325 lies past the
// 290-degree end and clamps to 100. The two gap points sit either side of straight down and snap
// to the end on their side.
TEST_F(KnobTest, PressMapsThePointAndFiresThePosition) {
    const MapCase cases[] = {
        {"left", {-30, 0}, 55, 18},
        {"up", {0, -30}, 145, 50},
        {"right", {30, 0}, 235, 81},
        {"down (gap middle)", {0, 30}, 325, 100},
        {"gap, left of down", {-6, 30}, -1, 0},
        {"gap, right of down", {6, 30}, -1, 100},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.where);
        // A fresh spy per case, so a press together with its release must raise exactly one
        // position event.
        QSignalSpy spy(&knob, &NvRotaryKnob::EventSliderPos);
        Press(&knob, At(c.offset.x(), c.offset.y()));
        Release(&knob, At(c.offset.x(), c.offset.y()));
        EXPECT_EQ(knob.value(), c.value);
        if (c.sweep >= 0) {
            EXPECT_DOUBLE_EQ(knob.Sweep(), c.sweep);
        }
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), c.value);
    }
}

// Sweep ≈ −45.02 + 235 ≈ 189.98, and 189.98 · 100 / 290 ≈ 65.5 truncates to 65.
TEST_F(KnobTest, DiagonalUsesThreePointFourteen) {
    // Upper right at 45°: θ = −π/4, sweep = −45 · π/3.14 + 235 (slightly past 190).
    Press(&knob, At(20, -20));
    // A tolerance of 1e-9 only passes if the knob converts radians with 3.14 rather than the exact
    // π; the two conversions differ here by about 0.02°.
    EXPECT_NEAR(knob.Sweep(), -std::numbers::pi / 4 * 180 / 3.14 + 235, 1e-9);
    EXPECT_EQ(knob.value(), 65);
}

// With a minimum of 10 the scale is measured from it: left still gives 18, so 10 + 18 = 28.
TEST_F(KnobTest, RangeWithNonZeroMinimumIsMeasuredFromMinimum) {
    knob.setRange(10, 110);
    Press(&knob, At(-30, 0));
    EXPECT_EQ(knob.value(), 28);
    Move(&knob, At(-6, 30));  // into the gap at the start: clamps to min
    EXPECT_EQ(knob.value(), 10);
}

// Once a drag has reached the maximum, a move that would jump across the gap to the minimum is
// held at 100. It raises no event until the pointer returns to a point that maps to the maximum.
TEST_F(KnobTest, DragAcrossTheGapFromMaxKeepsMax) {
    QSignalSpy spy(&knob, &NvRotaryKnob::EventSliderPos);
    Press(&knob, At(30, 0));  // 81
    Move(&knob, At(6, 30));   // gap right of down: max
    ASSERT_EQ(knob.value(), 100);
    const int firedBefore = spy.count();
    Move(&knob, At(-6, 30));  // across the gap: would be min
    EXPECT_EQ(knob.value(), 100);
    EXPECT_TRUE(knob.MaxGuard());
    Move(&knob, At(-30, 0));  // on along the scale: still held
    EXPECT_EQ(knob.value(), 100);
    EXPECT_EQ(spy.count(), firedBefore);
    Move(&knob, At(6, 30));  // back to a position that maps to max releases the guard
    EXPECT_FALSE(knob.MaxGuard());
    // With the guard gone, right maps to 81 again and the event fires again.
    Move(&knob, At(30, 0));
    EXPECT_EQ(knob.value(), 81);
    EXPECT_EQ(spy.last().at(0).toInt(), 81);
}

// The mirror case: from the minimum, a jump across the gap to the maximum is held at 0. Only a
// point that maps to the minimum releases the guard, after which straight up reads 50.
TEST_F(KnobTest, DragAcrossTheGapFromMinKeepsMin) {
    Press(&knob, At(-30, 0));  // 18
    Move(&knob, At(-6, 30));   // min
    ASSERT_EQ(knob.value(), 0);
    Move(&knob, At(6, 30));  // would be max
    EXPECT_EQ(knob.value(), 0);
    EXPECT_TRUE(knob.MinGuard());
    Move(&knob, At(0, -30));
    EXPECT_EQ(knob.value(), 0);
    Move(&knob, At(-6, 30));
    Move(&knob, At(0, -30));
    EXPECT_EQ(knob.value(), 50);
}

// A release drops any guard, so the next press maps its point afresh (left gives 18) instead of
// staying held at 100.
TEST_F(KnobTest, ReleaseClearsTheGuards) {
    Press(&knob, At(6, 30));
    Move(&knob, At(-6, 30));
    ASSERT_TRUE(knob.MaxGuard());
    Release(&knob, At(-6, 30));
    EXPECT_FALSE(knob.MaxGuard());
    Press(&knob, At(-30, 0));
    EXPECT_EQ(knob.value(), 18);
}

// Without a pressed button, moves neither change the value nor raise an event.
TEST_F(KnobTest, MoveWithoutPressDoesNothing) {
    QSignalSpy spy(&knob, &NvRotaryKnob::EventSliderPos);
    Move(&knob, At(0, -30));
    EXPECT_EQ(knob.value(), 0);
    EXPECT_EQ(spy.count(), 0);
}

// setValue is silent, but each wheel event with a non-zero delta fires, even when the value is
// already at 100 and cannot step further.
TEST_F(KnobTest, WheelStepsOnceAndFiresEvenAtTheEnds) {
    QSignalSpy spy(&knob, &NvRotaryKnob::EventSliderPos);
    knob.setValue(100);
    EXPECT_EQ(spy.count(), 0) << "setting the value from code raises nothing";
    Wheel(&knob, 120);
    EXPECT_EQ(knob.value(), 100);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.last().at(0).toInt(), 100);
    Wheel(&knob, -360);  // one step whatever the delta
    EXPECT_EQ(knob.value(), 99);
    Wheel(&knob, 0);  // a touchpad gesture's start or end carries no step
    EXPECT_EQ(knob.value(), 99);
    EXPECT_EQ(spy.count(), 2);
}

// PageUp and PageDown step by 20 (a fifth of 0..100) and arrows by 1; End goes to the minimum and
// Home to the maximum. Results clamp to the range, and each key fires once even when the value
// stays put, as for Down at 0 and Right at 100.
TEST_F(KnobTest, KeysStepThroughTheClampingSetter) {
    struct KeyCase {
        int key;
        int from;
        int to;
    };
    const KeyCase cases[] = {
        {Qt::Key_PageUp, 50, 70}, {Qt::Key_PageDown, 50, 30}, {Qt::Key_PageUp, 90, 100},
        {Qt::Key_End, 50, 0},     {Qt::Key_Home, 50, 100},    {Qt::Key_Left, 50, 49},
        {Qt::Key_Down, 0, 0},     {Qt::Key_Up, 50, 51},       {Qt::Key_Right, 100, 100},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        knob.setValue(c.from);
        QSignalSpy spy(&knob, &NvRotaryKnob::EventSliderPos);
        Key(&knob, c.key);
        EXPECT_EQ(knob.value(), c.to);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toInt(), c.to);
    }
}

// Property names are used exactly as the knob declares them, including poniterOffset and
// pointertype; SetPointerType returns false for a name it does not know and keeps the previous
// type.
TEST_F(KnobTest, AttributesFromPropertiesAndBadPointerType) {
    EXPECT_TRUE(knob.setProperty("pointerSize", QStringLiteral("6,30")));
    EXPECT_EQ(knob.pointerSize(), QStringLiteral("6,30"));
    EXPECT_TRUE(knob.setProperty("poniterOffset", QStringLiteral("-3,0")));
    EXPECT_EQ(knob.poniterOffset(), QStringLiteral("-3,0"));
    EXPECT_TRUE(knob.SetPointerType(QStringLiteral("pterSlash")));
    EXPECT_FALSE(knob.SetPointerType(QStringLiteral("pterArrow")));
    EXPECT_EQ(knob.pointertype(), QStringLiteral("pterSlash"));
    knob.setProperty("includedAngle", 90.0);
    // A 90° gap starts the scale at 90 + 90 / 2 = 135.
    EXPECT_DOUBLE_EQ(knob.StartAngle(), 135.0);
    // A gap of 360 leaves no scale, −1 is negative and NaN fails every comparison; none of them
    // replaces the 90.
    for (const double bad : {360.0, -1.0, std::nan("")}) knob.setIncludedAngle(bad);
    EXPECT_DOUBLE_EQ(knob.includedAngle(), 90.0) << "a gap leaving no scale is refused";
    // The max property sets the maximum of the range.
    knob.setProperty("max", 290);
    EXPECT_EQ(knob.maximum(), 290);
}

// IsClass accepts the lower-case control names, the Qt class name and base names, but not a
// sibling control's name.
TEST(KnobClass, AnswersAsSliderBar) {
    NvRotaryKnob knob;
    for (const char* name :
         {"nvrotaryknob", "sliderbar", "progress", "NvRotaryKnob", "ui::SSliderBar", "QAbstractSlider"}) {
        EXPECT_TRUE(ui::IsClass(&knob, name)) << name;
    }
    EXPECT_FALSE(ui::IsClass(&knob, "nvslider"));
}

// KnobPainter on a transparent image: where the arc shows in colorCircle.
class KnobPaintTest : public ::testing::Test {
  protected:
    // Paints with the same geometry as the KnobTest fixture (centre 41,40, gap 70, start 125,
    // radius 32) onto a transparent image.
    QImage Paint(double sweep, bool arc) {
        QImage img(82, 80, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        ui::KnobLook look;
        look.client = img.rect();
        look.centre = QPoint(41, 40);
        look.includedAngle = 70;
        look.startAngle = 125;
        look.sweep = sweep;
        look.colorCircle = QColor(33, 184, 188);
        look.fgRadius = 32;
        look.paintArc = arc;
        ui::KnobPainter::Paint(p, look);
        return img;
    }
    // Counts only pixels of exactly colorCircle, so blended edge pixels read as not arc.
    static bool IsArc(const QImage& img, QPoint pt) { return img.pixelColor(pt) == QColor(33, 184, 188); }
};

TEST_F(KnobPaintTest, ArcCoversTheSweepOnly) {
    const QImage half = Paint(145, true);       // from the start over the top-left quarter to straight up
    EXPECT_TRUE(IsArc(half, QPoint(15, 40)));   // left
    EXPECT_TRUE(IsArc(half, QPoint(35, 12)));   // just left of straight up
    EXPECT_FALSE(IsArc(half, QPoint(67, 40)));  // right: not reached
    EXPECT_FALSE(IsArc(half, QPoint(41, 68)));  // the gap
}

TEST_F(KnobPaintTest, PointerTurnsWithTheSweep) {
    const ui::Skin* pointer = ui::Skin::Find(QStringLiteral("IMG.Bitmap:png_Rotray_pointer"));
    ASSERT_NE(pointer, nullptr);
    // The offset of −width / 2 centres the pointer image horizontally on its axis.
    const auto paint = [pointer](double sweep, QSize size) {
        QImage img(82, 80, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        ui::KnobLook look;
        look.client = img.rect();
        look.centre = QPoint(41, 40);
        look.includedAngle = 70;
        look.sweep = sweep;
        look.pointer = pointer;
        look.pointerSize = size;
        look.pointerOffset = QPoint(-size.width() / 2, 0);
        ui::KnobPainter::Paint(p, look);
        return img;
    };
    // Only nearly opaque pixels count as lit.
    const auto lit = [](const QImage& img, QPoint pt) { return qAlpha(img.pixel(pt)) > 200; };
    const QImage up = paint(145, pointer->Size());  // middle of the scale: straight up
    EXPECT_TRUE(lit(up, QPoint(41, 24)));
    EXPECT_FALSE(lit(up, QPoint(41, 56)));
    const QImage end = paint(290, pointer->Size());  // end of the scale: lower right
    // Sweep 290 points at 125 + 290 = 415 ≡ 55° in screen angles, down and to the right, so (50,
    // 53) is lit and the top is not.
    EXPECT_TRUE(lit(end, QPoint(41 + 9, 40 + 13)));
    EXPECT_FALSE(lit(end, QPoint(41, 24)));
    const QImage big = paint(145, QSize(8, 46));  // "pointerSize" stretches the image
    // A 46-pixel-high pointer reaches y = 4, 36 above the centre, which the image at its own size
    // does not reach.
    EXPECT_TRUE(lit(big, QPoint(41, 4)));
    EXPECT_FALSE(lit(up, QPoint(41, 4)));
}

// Both a switched-off arc and a zero sweep must leave every pixel transparent.
TEST_F(KnobPaintTest, NoArcWhenSwitchedOffOrAtMinimum) {
    for (const QImage& img : {Paint(290, false), Paint(0, true)}) {
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.pixelColor(x, y).alpha(), 0) << x << "," << y;
        }
    }
}

}  // namespace
