// The equaliser editor widgets: layout values, handle placement, dragging with the mouse, the
// handles' visibility, class names, and what the curve and grid painters put on screen.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/controls/ControlUtil.h"
#include "ui/controls/eq/EqMath.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/eq/NvEqCurve.h"
#include "ui/controls/eq/NvEqCurvePainter.h"
#include "ui/controls/eq/NvEqGrid.h"
#include "ui/controls/eq/NvEqGridPainter.h"
#include "ui/controls/SMoveThumb.h"
#include "ui/controls/SMoveThumbPainter.h"

using namespace ui;

namespace {

// With the default margins, 400 × 200 gives a 364 × 164 plot, which the layout and placement tests
// below expect.
constexpr int kWidth = 400;
constexpr int kHeight = 200;

// An editor of 400 × 200 with default settings, a grid, a curve and handles 0 and 1, shown so that
// it has been laid out.
class EqEditorTest : public ::testing::Test {
  protected:
    // The grid, curve and handles are children of the editor, so the unique_ptr that owns the
    // editor destroys them all.
    void SetUp() override {
        eq = std::make_unique<NvEQ>();
        grid = new NvEqGrid(eq.get());
        curve = new NvEqCurve(eq.get());
        for (int id : {0, 1}) {
            thumbs[id] = new SMoveThumb(eq.get());
            // The control id ties a handle to the band with the same index.
            SetControlId(thumbs[id], id);
            thumbs[id]->SetCenterColor(QColor(33, 184, 188));
        }
        eq->resize(kWidth, kHeight);
        eq->show();
        // Showing the editor and waiting for it to be exposed makes sure the resize has been laid
        // out before any test reads geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(eq.get()));
    }

    std::unique_ptr<NvEQ> eq;
    NvEqGrid* grid = nullptr;
    NvEqCurve* curve = nullptr;
    SMoveThumb* thumbs[2] = {};
};

// Returns the widget's centre in its parent's coordinates, which is how handle placement is
// compared with editor points.
QPoint Centre(const QWidget* w) { return w->geometry().topLeft() + QPoint(w->width() / 2, w->height() / 2); }

// Bounding rows of the pixels of `image` that are not transparent, per column.
struct Ink {
    int top = -1;
    int bottom = -1;
};
// Scans one column from top to bottom. A column with no visible pixel keeps top and bottom at -1,
// which the tests use to mean "nothing drawn".
Ink ColumnInk(const QImage& image, int x) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        if (qAlpha(image.pixel(x, y)) == 0) continue;
        if (ink.top < 0) ink.top = y;
        ink.bottom = y;
    }
    return ink;
}

// Premultiplied ARGB filled with transparency lets the tests tell painted pixels by their alpha
// alone.
QImage Transparent(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

TEST_F(EqEditorTest, LayoutValuesFollowTheSizeAndMargins) {
    const NvEQLayout& l = eq->Layout();
    // With a top margin of 18 and a bottom margin of 16, 166 pixels remain for four rows of 41.
    // The 2 left over go to the bottom.
    EXPECT_EQ(l.rowHeight, (200 - 16 - 18) / 4);  // 41
    EXPECT_EQ(l.effBottom, 200 - 41 * 4 - 18);    // bdist plus the remainder: 18
    EXPECT_EQ(l.plotWidth, 364);
    EXPECT_EQ(l.plotHeight, 164);
    // 364 pixels span the decades from 10 Hz to 24 kHz, about 3.38, so one decade is about 107.7
    // pixels. The 24 dB range from +12 to -12 gives about 6.83 pixels per dB.
    EXPECT_DOUBLE_EQ(l.pixPerDecade, 364 / (std::log10(24000.0) - 1.0));
    EXPECT_DOUBLE_EQ(l.pixPerPoint, 364 / 1024.0);
    EXPECT_DOUBLE_EQ(l.pixPerDb, 164 / 24.0);
    // Grid and curve cover the editor.
    EXPECT_EQ(grid->geometry(), eq->rect());
    EXPECT_EQ(curve->geometry(), eq->rect());
}

TEST(EqEditorLayout, IsZeroUntilTheFirstSizeChangeAndSurvivesZeroDivisions) {
    // The layout stays all zero until the first size change, so a never-shown editor reports a
    // zero plot.
    NvEQ eq;
    EXPECT_EQ(eq.Layout().plotWidth, 0);
    EXPECT_EQ(eq.Layout().pixPerDb, 0.0);
    // With no rows and an empty dB range, the divisions have no valid divisor. The results must
    // come out as zero, not as infinity or NaN.
    eq.SetNKedu(0);
    eq.SetDbMin(eq.DbMax());
    const NvEQLayout l = NvEQLayout::Compute(QRect(0, 0, 300, 100), eq.Settings());
    EXPECT_EQ(l.rowHeight, 0);
    EXPECT_EQ(l.pixPerDb, 0.0);
    EXPECT_TRUE(l.IsEmpty());
}

TEST(EqEditorLayout, LeftEdgeFrequencyIsLimitedAndTheFirstGridLineFallsOnTheEdge) {
    // The requested left-edge frequency is clamped into 10 to 20 Hz: 5 becomes 10, 50 becomes 20,
    // and 15 is kept.
    for (auto [given, kept] : {std::pair{5, 10}, std::pair{50, 20}, std::pair{15, 15}}) {
        NvEQ eq;
        eq.setProperty("zeroXFreq", given);
        EXPECT_EQ(eq.ZeroXFreq(), kept);
        // Dividing by π and multiplying by 24000 turns the first table angle back into hertz, so
        // the first table point must sit exactly on the kept left edge.
        EXPECT_NEAR(eq.FrequencyTable().omega[0] * 24000 / EqMath::kPi, kept, 1e-9);
        const QRect rect(0, 0, 400, 200);
        const NvEQLayout l = NvEQLayout::Compute(rect, eq.Settings());
        // The grid line for the left-edge frequency must land on the left margin, not one pixel
        // off.
        EXPECT_EQ(NvEqGridPainter::FrequencyLineX(rect, eq.Settings(), l, kept), eq.Ldist());
    }
}

TEST(EqEditorClasses, AnswerToTheirToolkitNames) {
    NvEQ eq;
    NvEqGrid grid;
    NvEqCurve curve;
    SMoveThumb thumb;
    EXPECT_TRUE(IsClass(&eq, "nveq"));
    EXPECT_TRUE(IsClass(&grid, "nveqgrid"));
    EXPECT_TRUE(IsClass(&curve, "nveqcurve"));
    EXPECT_TRUE(IsClass(&thumb, "moveThumb"));
    EXPECT_FALSE(IsClass(&curve, "nveq"));
    // These events are identified both by a numeric id and by a name string, and both are checked.
    EXPECT_EQ(SMoveThumb::kEventThumbMoving.id, 29100);
    EXPECT_STREQ(SMoveThumb::kEventThumbMoving.name, "on_thumb_moving");
    EXPECT_EQ(NvEQ::kEventEqValueChanged.id, 29101);
    EXPECT_STREQ(NvEQ::kEventEqValueChanged.name, "on_eqchanged");
}

TEST_F(EqEditorTest, HandlesAreHiddenUntilRecalcShowsThoseOfExistingBands) {
    // Handles start hidden; only RecalcAll shows them.
    EXPECT_FALSE(thumbs[0]->isVisible());
    EXPECT_FALSE(thumbs[1]->isVisible());
    ASSERT_TRUE(eq->AddBand(2, 1000, 0, 1.7));
    // There is one band, so only handle 0 becomes visible.
    eq->RecalcAll();
    EXPECT_TRUE(thumbs[0]->isVisible());
    EXPECT_FALSE(thumbs[1]->isVisible());
}

TEST_F(EqEditorTest, RecalcStopsShowingAtTheFirstMissingHandleId) {
    // With handles 0, 1 and 3 present and four bands, the scan by id stops at the missing id 2.
    // Handle 3 stays hidden even though band 3 exists, and the handle with id -1 is never reached.
    auto* third = new SMoveThumb(eq.get());
    SetControlId(third, 3);
    auto* spare = new SMoveThumb(eq.get());
    SetControlId(spare, -1);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(eq->AddBand(2, 100.0 * (i + 1), 0, 1.7));
    eq->RecalcAll();
    EXPECT_TRUE(thumbs[0]->isVisible());
    EXPECT_TRUE(thumbs[1]->isVisible());
    EXPECT_FALSE(third->isVisible());  // no handle 2, so the scan ends there
    EXPECT_FALSE(spare->isVisible());
}

TEST_F(EqEditorTest, HandlesAreCentredOnTheirBandPoints) {
    // The second band puts its handle on the lowest gain, -12 dB, so both the top-of-range and
    // bottom-of-range placements get checked.
    ASSERT_TRUE(eq->AddBand(2, 1000, 6, 1.7));
    ASSERT_TRUE(eq->AddBand(2, 55, -12, 1.7));
    eq->RecalcAll();
    const NvEQLayout& l = eq->Layout();
    // For 1 kHz at +6 dB: 2 decades × 107.69 gives 215.37, which rounds to 215, so x = 251. Then
    // (12 - 6) × 6.833 gives 41, so y = 59.
    const int x = 36 + static_cast<int>(std::trunc((3.0 - 1.0) * l.pixPerDecade + 0.5));
    const int y = 18 + static_cast<int>(std::trunc((12 - 6) * l.pixPerDb + 0.5));
    EXPECT_EQ(Centre(thumbs[0]), QPoint(x, y));
    EXPECT_EQ(Centre(thumbs[1]).y(), 18 + 164);  // dbMin sits on the plot bottom
    // The fractional position is the handle's top-left corner divided by the editor size, not its
    // centre.
    EXPECT_FLOAT_EQ(thumbs[0]->XFloat(), static_cast<float>(thumbs[0]->x()) / kWidth);
    EXPECT_FLOAT_EQ(thumbs[0]->YFloat(), static_cast<float>(thumbs[0]->y()) / kHeight);
    // Resizing keeps them on their points.
    eq->resize(500, 250);
    EXPECT_EQ(Centre(thumbs[0]), eq->BandPoint(0));
}

// Drags go through the real mouse path: press on the handle, move the pointer, release.
class EqDragTest : public EqEditorTest {
  protected:
    // Every drag test starts with one flat band at 1 kHz whose handle is visible at (251, 100).
    void SetUp() override {
        EqEditorTest::SetUp();
        ASSERT_TRUE(eq->AddBand(2, 1000, 0, 1.7));
        eq->RecalcAll();
    }

    // Presses at the handle's centre, moves the pointer by `delta` (editor pixels) and releases.
    void Drag(SMoveThumb* thumb, QPoint delta) {
        const QPoint grab(thumb->width() / 2, thumb->height() / 2);
        // The press and move are sent to the handle itself, so the move offset is in the handle's
        // coordinates. Because the handle is not resized, that offset equals the move in editor
        // pixels.
        QTest::mousePress(thumb, Qt::LeftButton, Qt::NoModifier, grab);
        QTest::mouseMove(thumb, grab + delta);
        QTest::mouseRelease(thumb, Qt::LeftButton, Qt::NoModifier, grab + delta);
    }
};

TEST_F(EqDragTest, DragSetsGainAndFrequencyFromTheHandleCentre) {
    // The moving signal carries the handle id, the new top-left and the old top-left. The value
    // signal carries the band index, an extra int, the gain and the frequency.
    QSignalSpy moving(thumbs[0], &SMoveThumb::EventThumbMoving);
    QSignalSpy changed(eq.get(), &NvEQ::EventEqValueChanged);
    const QPoint before = thumbs[0]->pos();
    const QPoint target = eq->BandPoint(0) + QPoint(40, -30);
    Drag(thumbs[0], QPoint(40, -30));

    ASSERT_EQ(moving.count(), 1);
    EXPECT_EQ(moving[0][0].toInt(), 0);
    EXPECT_EQ(moving[0][1].toInt(), before.x() + 40);
    EXPECT_EQ(moving[0][2].toInt(), before.y() - 30);
    EXPECT_EQ(moving[0][3].toInt(), before.x());
    EXPECT_EQ(moving[0][4].toInt(), before.y());

    const NvEQLayout& l = eq->Layout();
    // These invert the placement formulas. Dragging by (40, -30) from (251, 100) gives the target
    // (291, 70), so the gain is 12 - 52/6.833, about 4.39 dB. The frequency is 10^(255/107.69 +
    // 1), about 2.3 kHz.
    const double frequency = std::pow(10.0, (target.x() - 36) / l.pixPerDecade + 1.0);
    const double gain = 12 - (target.y() - 18) / l.pixPerDb;
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 0);
    EXPECT_EQ(changed[0][1].toInt(), 3);
    EXPECT_DOUBLE_EQ(changed[0][2].toDouble(), gain);
    EXPECT_DOUBLE_EQ(changed[0][3].toDouble(), frequency);
    EXPECT_DOUBLE_EQ(eq->Model().Band(0).gain, gain);
    EXPECT_DOUBLE_EQ(eq->Model().Band(0).frequency, frequency);
    EXPECT_EQ(eq->Model().CurrentBand(), 0);
    // The new centre comes from the stored values through rounding, so it may sit up to 2 pixels
    // from the target.
    EXPECT_LE((Centre(thumbs[0]) - target).manhattanLength(), 2);  // re-centred on the new point
    EXPECT_FALSE(thumbs[0]->IsDragging());
}

// Each case starts from where the previous drag left the handle, since the same band is dragged
// twice.
TEST_F(EqDragTest, DragOutsideThePlotIsClampedToTheLimits) {
    struct Case {
        QPoint delta;
        double frequency;
        double gain;
    };
    // Dragging far up-left clamps to 10 Hz and +12 dB. Dragging far down-right clamps to 22 kHz
    // and -12 dB, so the stored values never leave those limits.
    const Case cases[] = {{{-1000, -1000}, 10.0, 12.0}, {{1000, 1000}, 22000.0, -12.0}};
    for (const Case& c : cases) {
        QSignalSpy changed(eq.get(), &NvEQ::EventEqValueChanged);
        Drag(thumbs[0], c.delta);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_DOUBLE_EQ(eq->Model().Band(0).frequency, c.frequency);
        EXPECT_DOUBLE_EQ(eq->Model().Band(0).gain, c.gain);
        EXPECT_EQ(Centre(thumbs[0]), eq->BandPoint(0));
        EXPECT_TRUE(eq->rect().contains(Centre(thumbs[0])));
    }
    // At 22 kHz, log10(2200) × 107.69 gives 359.9, which rounds to 360, so the handle centre ends
    // at x = 396, y = 182. This is still inside the 400-pixel editor.
    EXPECT_EQ(Centre(thumbs[0]),
              QPoint(36 + static_cast<int>(std::trunc(std::log10(2200.0) * eq->Layout().pixPerDecade + 0.5)),
                     18 + 164));
}

TEST_F(EqDragTest, LockedAxisKeepsItsPositionAndItsValueIsReadBackFromIt) {
    // With x locked, the 80-pixel horizontal move is dropped. The 41 pixels upward are exactly 6
    // dB, since 41 / 6.833 = 6.
    thumbs[0]->SetCanXMove(0);
    const QPoint start = Centre(thumbs[0]);
    Drag(thumbs[0], QPoint(80, -41));
    EXPECT_EQ(Centre(thumbs[0]).x(), start.x());
    // Frequency recomputed from the unchanged x: within half a pixel of 1 kHz.
    EXPECT_NEAR(std::log10(eq->Model().Band(0).frequency), 3.0, 0.5 / eq->Layout().pixPerDecade);
    EXPECT_NEAR(eq->Model().Band(0).gain, 6.0, 0.01);

    // The second drag locks y instead. A 60-pixel downward move must then leave the 6 dB gain as
    // it was.
    thumbs[0]->SetCanXMove(1);
    thumbs[0]->SetCanYMove(0);
    const int y = Centre(thumbs[0]).y();
    Drag(thumbs[0], QPoint(0, 60));
    EXPECT_EQ(Centre(thumbs[0]).y(), y);
    EXPECT_NEAR(eq->Model().Band(0).gain, 6.0, 0.01);
}

TEST_F(EqDragTest, HandleWithoutABandOrWithANegativeIdLeavesTheModelAlone) {
    QSignalSpy changed(eq.get(), &NvEQ::EventEqValueChanged);
    thumbs[1]->show();  // handle 1 has no band
    Drag(thumbs[1], QPoint(20, 20));
    // The value signal still fires for a handle whose id has no band, but the model must keep its
    // single band unchanged.
    EXPECT_EQ(changed.count(), 1);  // still reported, as a drag of band 1
    EXPECT_EQ(eq->Model().BandCount(), 1);
    EXPECT_EQ(eq->Model().Band(0).gain, 0.0);

    // A negative id suppresses the value signal entirely, so the count stays at 1.
    SetControlId(thumbs[1], -2);
    Drag(thumbs[1], QPoint(20, 20));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(EqDragTest, MovingWithoutPressingReportsNothing) {
    QSignalSpy moving(thumbs[0], &SMoveThumb::EventThumbMoving);
    // Without a press the handle is not dragging, so pointer moves alone must not report motion.
    QTest::mouseMove(thumbs[0], QPoint(3, 3));
    QTest::mouseMove(thumbs[0], QPoint(9, 9));
    EXPECT_EQ(moving.count(), 0);
}

TEST_F(EqEditorTest, SetBandValueRedrawsAndMovesTheHandle) {
    ASSERT_TRUE(eq->AddBand(2, 1000, 0, 1.7));
    eq->RecalcAll();
    // With zero gain the band is flat, so moving its frequency changes nothing visible and returns
    // false. The handle is still repositioned to the new frequency.
    EXPECT_FALSE(eq->SetBandValue(0, 2000, EqBandField::Frequency));  // no gain: no visible change…
    EXPECT_EQ(Centre(thumbs[0]), eq->BandPoint(0));                   // …but the handle follows
    EXPECT_TRUE(eq->SetBandValue(0, 3, EqBandField::Gain));
    EXPECT_EQ(Centre(thumbs[0]), eq->BandPoint(0));
}

// --- painters -------------------------------------------------------------------------------------

class EqPainterTest : public ::testing::Test {
  protected:
    // The table and settings both use a 20 Hz left edge, so the model's points and the painter's
    // axis agree.
    EqPainterTest() : table(EqMath::BuildFrequencyTable(20)), model(table) {
        settings.zeroXFreq = 20;
        layout = NvEQLayout::Compute(rect, settings);
    }

    QImage PaintCurve() {
        QImage image = Transparent(rect.width(), rect.height());
        QPainter p(&image);
        std::span<const double> current;
        // Only a current band, meaning one just changed with SetBandValue, has its response passed
        // along for shading. Otherwise the span stays empty.
        if (model.CurrentBand() >= 0) current = model.Band(model.CurrentBand()).response;
        NvEqCurvePainter::Paint(p, rect, settings, layout, model.Total(), current, 1024, style);
        return image;
    }

    // Returns the pixel column of a frequency on the painter's logarithmic axis, truncated the
    // same way a pixel index would be.
    int X(double frequency) const {
        return settings.ldist +
               static_cast<int>(std::log10(frequency / settings.zeroXFreq) * layout.pixPerDecade);
    }

    const QRect rect{0, 0, 400, 200};
    NvEQSettings settings;
    NvEQLayout layout;
    EqFrequencyTable table;
    EqBandModel model;
    NvEqCurvePainter::Style style;
};

TEST_F(EqPainterTest, FlatCurveIsTheZeroLine) {
    // The same ten peak frequencies as in the model tests, all at 0 dB, so their sum must draw a
    // flat line.
    for (double f : {55.0, 80.0, 150.0, 250.0, 500.0, 800.0, 1000.0, 2000.0, 4000.0, 10000.0}) {
        ASSERT_TRUE(model.AddBand(2, f, 0, 1.7));
    }
    model.RecalcAll();
    const QImage image = PaintCurve();
    const int y0 = NvEqCurvePainter::ZeroLineY(rect, settings, layout);
    // 0 dB is the middle of the +12 to -12 range, which is 164 / 2 = 82 pixels below the 18-pixel
    // top margin.
    EXPECT_EQ(y0, 18 + 82);
    for (int x : {40, 200, 390}) {
        const Ink ink = ColumnInk(image, x);
        EXPECT_GE(ink.top, y0 - 2) << x;
        EXPECT_LE(ink.bottom, y0 + 2) << x;
    }
    // Column 20 lies inside the 36-pixel left margin, so the curve must be clipped to the plot.
    EXPECT_EQ(ColumnInk(image, 20).top, -1);  // nothing left of the plot
}

TEST_F(EqPainterTest, PeakRisesAtItsFrequencyAndIsShaded) {
    ASSERT_TRUE(model.AddBand(2, 1000, 6, 1.7));
    // AddBand leaves the band uncomputed. SetBandValue computes it and makes it current, so the
    // shading path in PaintCurve is exercised.
    ASSERT_TRUE(model.SetBandValue(0, 6, EqBandField::Gain));
    const QImage image = PaintCurve();
    const int y0 = NvEqCurvePainter::ZeroLineY(rect, settings, layout);
    // 6 dB × 6.833 gives 41 pixels, so the peak line sits at y = 100 - 41 = 59.
    const int yPeak = y0 - static_cast<int>(6 * layout.pixPerDb);
    const Ink atPeak = ColumnInk(image, X(1000));
    EXPECT_NEAR(atPeak.top, yPeak - 1, 2);
    // The shading reaches from the curve down to the zero line under the peak …
    EXPECT_GE(atPeak.bottom, y0 - 1);
    const QRgb inside = image.pixel(X(1000), (yPeak + y0) / 2);
    EXPECT_GT(qAlpha(inside), 0);
    EXPECT_LT(qAlpha(inside), 255);  // translucent grey
    // … and is drawn under the opaque total curve.
    EXPECT_EQ(qAlpha(image.pixel(X(1000), yPeak)), 255);
    // Away from the peak the curve is back on the zero line.
    const Ink far = ColumnInk(image, X(60));
    EXPECT_GE(far.top, y0 - 3);
}

TEST_F(EqPainterTest, WithoutAModelTheLineIsFlat) {
    QImage image = Transparent(rect.width(), rect.height());
    QPainter p(&image);
    // An empty total and no current band stand for "no model". The painter must still draw the 0
    // dB line.
    NvEqCurvePainter::Paint(p, rect, settings, layout, {}, {}, 1024, style);
    p.end();
    const Ink ink = ColumnInk(image, 200);
    EXPECT_LE(ink.bottom - ink.top, 3);
    EXPECT_NEAR(ink.top, NvEqCurvePainter::ZeroLineY(rect, settings, layout), 2);
}

TEST_F(EqPainterTest, GridLabelsOnlyTheMultiplesOfDbKeduVal) {
    settings.dbKeduVal = 12;  // labels 12, 0, -12; none at ±6
    QImage image = Transparent(rect.width(), rect.height());
    QPainter p(&image);
    NvEqGridPainter::Paint(p, rect, settings, layout, Qt::white, QFont());
    p.end();
    auto inkInLabelBox = [&](int line) {
        const int y = settings.tdist + line * layout.rowHeight;
        int count = 0;
        for (int yy = y - 5; yy <= y + 5; ++yy) {
            for (int x = 2; x < settings.ldist - 2; ++x) count += qAlpha(image.pixel(x, yy)) > 0;
        }
        return count;
    };
    EXPECT_GT(inkInLabelBox(0), 0);
    EXPECT_EQ(inkInLabelBox(1), 0);
    EXPECT_GT(inkInLabelBox(2), 0);
    EXPECT_EQ(inkInLabelBox(3), 0);
    EXPECT_GT(inkInLabelBox(4), 0);
    // Lines: the dB lines span the plot; a frequency line runs down to the plot bottom.
    EXPECT_GT(qAlpha(image.pixel(300, settings.tdist + layout.rowHeight)), 0);
    const int x1k = NvEqGridPainter::FrequencyLineX(rect, settings, layout, 1000);
    EXPECT_GT(qAlpha(image.pixel(x1k, settings.tdist + 30)), 0);
    // Three pixels to the right of the 1 kHz line is empty, so frequency lines stay thin.
    EXPECT_EQ(qAlpha(image.pixel(x1k + 3, settings.tdist + 30)), 0);
}

TEST(SMoveThumbPainterTest, ShadesFromTheCentreToALighterRim) {
    // In this case each colour channel comes out 199 lower while alpha is kept.
    EXPECT_EQ(SMoveThumbPainter::RimColor(QColor(200, 220, 250, 77)), QColor(1, 21, 51, 77));
    QImage image = Transparent(20, 20);
    QPainter p(&image);
    SMoveThumbPainter::Paint(p, QRectF(0, 0, 20, 20), QColor(33, 184, 188));
    p.end();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // outside the ellipse
    const QColor centre = image.pixelColor(10, 10);
    const QColor nearRim = image.pixelColor(10, 3);
    // The centre keeps roughly the given colour, within 12 of its red value. Nearer the rim the
    // red rises, so the rim is lighter.
    EXPECT_LT(std::abs(centre.red() - 33), 12);
    EXPECT_GT(nearRim.red(), centre.red());
}

TEST(EqEditorLayout, ChangingTheLeftEdgeRecomputesTheCurveOnTheNewAxis) {
    // Adding the band with the default left edge and then changing the edge must rebuild the
    // table. The curve must be recomputed too, or the peak would show at the wrong frequency.
    NvEQ eq;
    ASSERT_TRUE(eq.AddBand(2, 1000, 6, 1.7));
    ASSERT_TRUE(eq.SetBandValue(0, 6, EqBandField::Gain));
    eq.SetZeroXFreq(20);
    const std::vector<double>& total = eq.Model().Total();
    const auto peak = std::max_element(total.begin(), total.end()) - total.begin();
    // Point indices map to frequencies through the new 20 Hz edge. The highest point has to be
    // within 10 Hz of 1 kHz.
    EXPECT_NEAR(EqMath::PointFrequency(20, static_cast<int>(peak)), 1000.0, 10.0);
    EXPECT_NEAR(total[static_cast<size_t>(peak)], 6.0, 0.01);
}

TEST(EqCurveThinning, KeepsOnePointPerColumnTheFarthestFromTheZeroLine) {
    // Three points per column around a peak at x = 1.4 (zero line at y = 50).
    QPolygonF points;
    // Points fall every third of a pixel, 49, 48, 47 … below the zero line at 50, except point 4,
    // which rises to 20. Columns of width 1 therefore hold points 1-2, 3-5 and 6-8.
    for (int i = 0; i <= 9; ++i) points << QPointF(i / 3.0, 50 - (i == 4 ? 30 : i));
    // The first and last points are always kept, so the thinned line starts and ends where the
    // original does.
    const QPolygonF thinned = NvEqCurvePainter::ThinToColumns(points, 50, 1.0);
    ASSERT_EQ(thinned.size(), 5);
    EXPECT_EQ(thinned.front(), points.front());
    EXPECT_EQ(thinned[1], points[2]);  // column 0: farthest of points 1, 2
    EXPECT_EQ(thinned[2], points[4]);  // column 1: the peak
    EXPECT_EQ(thinned[3], points[8]);  // column 2: points 6, 7, 8
    EXPECT_EQ(thinned.back(), points.back());
    // Points already a column apart are all kept.
    EXPECT_EQ(NvEqCurvePainter::ThinToColumns(points, 50, 0.3).size(), points.size());
}

TEST_F(EqPainterTest, GridWithoutALeftMarginDrawsNoDbLabels) {
    settings.ldist = 0;  // the main window's margins leave no room for labels
    // The layout has to be recomputed after the margin change, or the painter would use the old
    // 36-pixel plot origin.
    layout = NvEQLayout::Compute(rect, settings);
    QImage image = Transparent(rect.width(), rect.height());
    QPainter p(&image);
    NvEqGridPainter::Paint(p, rect, settings, layout, Qt::white, QFont());
    p.end();
    // Where the "0dB" label would go (left of and around its line) there is nothing; the first
    // frequency line at x = 0 is the only ink near the left edge.
    const int y = settings.tdist + 2 * layout.rowHeight;
    int ink = 0;
    for (int yy = y - 6; yy <= y + 6; ++yy) {
        if (yy == y) continue;  // the 0 dB line itself
        for (int x = 1; x < 10; ++x) ink += qAlpha(image.pixel(x, yy)) > 0;
    }
    EXPECT_EQ(ink, 0);
    // With no margin, the first frequency line is drawn at x = 0 and reaches below the 0 dB line.
    EXPECT_GT(qAlpha(image.pixel(0, y + 3)), 0);
}
