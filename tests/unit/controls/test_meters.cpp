// Level meters and progress bars: the fall-off sequences per repaint and on the timeline, the
// geometry of the filled and unlit parts, the skin layers, the group's polling and the class names.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "ui/controls/ControlUtil.h"
#include "ui/controls/ITimelineHandler.h"
#include "ui/controls/MeterPainter.h"
#include "ui/controls/NvProgress.h"
#include "ui/controls/NvProgressEX.h"
#include "ui/controls/NvProgressEX1.h"
#include "ui/controls/NvVuGroup.h"
#include "ui/controls/NvVumeter.h"
#include "ui/controls/STimeline.h"

// The artwork lives in the static resource library; a test program registers it itself.
static void InitResources() { Q_INIT_RESOURCE(k9res); }

using namespace ui;

namespace {

// A repaint, as the window would do it: the fall-off happens while painting.
int Repaint(NvProgressEX& meter) {
    (void)meter.grab();
    // grab() renders the widget into a pixmap, which runs its paint code and so applies one
    // fall-off step; the value returned is what that paint showed.
    return meter.DisplayedValue();
}

// Configured like the main window's input meters (class "cls_progress", id 9000/9001).
template <class Meter>
std::unique_ptr<Meter> MainWindowMeter() {
    // Range 0 to 90 on a meter 91 pixels high. The tests expect decline speed 9 to give a step of
    // 8. The resources are registered first because the skins named here live there.
    InitResources();
    auto meter = std::make_unique<Meter>();
    meter->resize(16, 91);
    meter->SetRange(0, 90);
    meter->SetDeclineSpeed(9);
    meter->SetVertical(true);
    meter->SetSkinPosBottom(QStringLiteral("skin_LevelMeter_pos_bottom2x"));
    meter->SetSkinPosMid(QStringLiteral("skin_LevelMeter_pos_mid2x"));
    meter->SetSkinPosTop(QStringLiteral("skin_LevelMeter_pos_top2x"));
    return meter;
}

// A transparent canvas, so alpha shows which pixels a painter covered.
QImage Transparent(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

// Arming sets a countdown of 50 and puts the meter on its window's timeline. Each frame and
// repaint then lowers the shown level by 8, from 90 down to 2 and then 0, since another step would
// go below zero. The loop is capped at 20 entries in case zero is never reached. Once 0 is shown,
// the next frame takes the meter off, and with no handler left the timeline stops.
TEST(MeterFallOff, ArmedMeterSinksOneStepPerFrameAndLeavesTheTimeline) {
    auto meter = MainWindowMeter<NvProgressEX1>();
    meter->SetValue(90);
    ASSERT_EQ(Repaint(*meter), 90);
    EXPECT_EQ(meter->Step(), 8);

    meter->ArmFallOff();
    EXPECT_EQ(meter->Countdown(), 50);
    ASSERT_TRUE(meter->IsOnTimeline());
    STimeline* timeline = STimeline::ForWidget(meter.get());
    std::vector<int> shown{Repaint(*meter)};
    while (shown.back() != 0 && shown.size() < 20) {
        timeline->RunFrame();
        EXPECT_TRUE(meter->IsOnTimeline());
        shown.push_back(Repaint(*meter));
    }
    EXPECT_EQ(shown, (std::vector<int>{82, 74, 66, 58, 50, 42, 34, 26, 18, 10, 2, 0}));
    timeline->RunFrame();
    EXPECT_FALSE(meter->IsOnTimeline());
    EXPECT_FALSE(timeline->IsRunning());  // an idle window's timer stops
}

// Each frame is followed by SetValue(90) with no repaint, so the shown level stays at 90. The
// countdown falls by one per frame, reaching 1 after 49 frames, and the 50th frame reloads it to
// 50 instead of letting the meter leave the timeline.
TEST(MeterFallOff, TimelineCountdownRestartsWhileTheMeterStillShowsALevel) {
    auto meter = MainWindowMeter<NvProgressEX1>();
    meter->SetValue(90);
    Repaint(*meter);
    meter->ArmFallOff();
    STimeline* timeline = STimeline::ForWidget(meter.get());
    for (int frame = 0; frame < 49; ++frame) {
        timeline->RunFrame();
        meter->SetValue(90);  // a level report keeps it up; no repaint in between
    }
    EXPECT_EQ(meter->Countdown(), 1);
    timeline->RunFrame();
    EXPECT_EQ(meter->Countdown(), 50);
    EXPECT_TRUE(meter->IsOnTimeline());
}

// The layered meter shows a drop to 0 at once. A drop from 90 to 40 falls by 8 per repaint: 82,
// 74, 66, 58, 50, 42, then 40, because 42 minus 8 would pass the value.
TEST(MeterFallOff, LayeredMeterShowsZeroAtOnceButHoldsOtherLevelsBack) {
    auto meter = MainWindowMeter<NvProgressEX>();
    meter->SetValue(90);
    ASSERT_EQ(Repaint(*meter), 90);
    meter->SetValue(0);
    EXPECT_EQ(Repaint(*meter), 0);

    meter->SetValue(90);
    ASSERT_EQ(Repaint(*meter), 90);
    std::vector<int> shown;
    for (int i = 0; i < 7; ++i) {
        meter->SetValue(40);
        shown.push_back(Repaint(*meter));
    }
    EXPECT_EQ(shown, (std::vector<int>{82, 74, 66, 58, 50, 42, 40}));
    EXPECT_EQ(meter->Value(), 40);  // the fall-off lowered the value itself
}

// The input meter applies the fall-off even to 0: from 90 one repaint shows 82 and writes 82 back
// as its value.
TEST(MeterFallOff, InputMeterFallsFromZeroToo) {
    auto meter = MainWindowMeter<NvProgressEX1>();
    meter->SetValue(90);
    Repaint(*meter);
    meter->SetValue(0);
    EXPECT_EQ(Repaint(*meter), 82);
    EXPECT_EQ(meter->Value(), 82);
}

// Both classes run the same steps. A rise from 10 to 80 shows at once, and with decline speed 0 a
// drop also shows at once.
TEST(MeterFallOff, RisingValuesAndAZeroDeclineSpeedShowAtOnce) {
    for (bool input : {false, true}) {
        std::unique_ptr<NvProgressEX> meter;
        if (input) {
            meter = MainWindowMeter<NvProgressEX1>();
        } else {
            meter = MainWindowMeter<NvProgressEX>();
        }
        meter->SetValue(10);
        EXPECT_EQ(Repaint(*meter), 10) << input;
        meter->SetValue(80);
        EXPECT_EQ(Repaint(*meter), 80) << input;
        meter->SetDeclineSpeed(0);
        meter->SetValue(input ? 0 : 5);
        EXPECT_EQ(Repaint(*meter), input ? 0 : 5) << input;
    }
}

// A value at or above displayed minus step shows as it is (83 after 90, or a rise to 95). A lower
// value shows displayed minus step (40 after 90 shows 82). A value of 0 shows at once unless
// fromZero is set; then 90 falls to 82 and 5 falls to 0. A step of 0 or below shows the value
// directly.
TEST(MeterFallOff, FallOffRule) {
    struct Case {
        int value, displayed, step;
        bool fromZero;
        int shown;
    };
    const Case cases[] = {
        {40, 90, 8, false, 82}, {81, 90, 8, false, 82},  {82, 90, 8, false, 82}, {83, 90, 8, false, 83},
        {95, 90, 8, false, 95}, {0, 90, 8, false, 0},    {0, 90, 8, true, 82},   {0, 5, 8, true, 0},
        {0, 90, 0, true, 0},    {10, 90, -3, false, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NvProgressEX::FallOff(c.value, c.displayed, c.step, c.fromZero), c.shown)
            << c.value << " after " << c.displayed << " step " << c.step;
    }
}

// The default range tops out at 100, so 150 is clamped to 100. Setting 100 again emits nothing, so
// the spy counts two changes: to 100 and to 0. Narrowing the range pulls 70 down to 50.
TEST(ProgressValue, SetterClampsAndReportsChangesOnce) {
    NvProgress bar;
    QSignalSpy changed(&bar, &SProgress::valueChanged);
    bar.SetValue(150);
    EXPECT_EQ(bar.Value(), 100);
    bar.SetValue(100);
    bar.SetValue(-5);
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(changed.count(), 2);
    bar.SetValue(70);
    bar.SetRange(0, 50);
    EXPECT_EQ(bar.Value(), 50);
    bar.setProperty("min", 60);  // a range that starts above its end keeps the value at min
    EXPECT_EQ(bar.Value(), 60);
}

// QObject::setProperty returns true only for properties the class declares, so each check confirms
// a declared property.
TEST(ProgressValue, AttributesAreProperties) {
    NvProgressEX1 meter;
    EXPECT_TRUE(meter.setProperty("DeclineSpeed", 9));
    EXPECT_TRUE(meter.setProperty("SkinPosMid", QStringLiteral("skin_LevelMeter_pos_mid2x")));
    EXPECT_TRUE(meter.setProperty("vertical", true));
    EXPECT_TRUE(meter.setProperty("max", 90));
    EXPECT_EQ(meter.Step(), 8);
    EXPECT_EQ(meter.SkinPosMid(), QStringLiteral("skin_LevelMeter_pos_mid2x"));
    EXPECT_TRUE(meter.IsVertical());
}

// A vertical meter fills from the bottom, with the unlit part above. A horizontal one fills from
// the left: 25 of 100 on 200 pixels gives 50. Results keep the rect's origin. A full or zero level
// leaves one part empty, and an empty range leaves both empty.
TEST(MeterGeometry, FilledAndUnlitParts) {
    struct Case {
        QRect rect;
        int min, max, value;
        bool vertical;
        QRect filled, beyond;
    };
    const Case cases[] = {
        // The main window's input meter at half scale: 45 · 91 div 90 = 45 pixels lit.
        {{0, 0, 16, 91}, 0, 90, 45, true, {0, 46, 16, 45}, {0, 0, 16, 45}},
        {{0, 0, 16, 91}, 0, 90, 90, true, {0, 0, 16, 91}, {}},
        {{0, 0, 16, 91}, 0, 90, 0, true, {}, {0, 0, 16, 91}},
        {{0, 0, 200, 6}, 0, 100, 25, false, {0, 0, 50, 6}, {50, 0, 150, 6}},
        {{10, 5, 200, 6}, 0, 100, 100, false, {10, 5, 200, 6}, {}},
        {{0, 0, 200, 6}, 50, 50, 50, false, {}, {}},  // empty range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeterPainter::FilledRect(c.rect, c.min, c.max, c.value, c.vertical), c.filled) << c.value;
        EXPECT_EQ(MeterPainter::BeyondLevelRect(c.rect, c.min, c.max, c.value, c.vertical), c.beyond)
            << c.value;
    }
    // 64-bit intermediates: a wide range does not overflow.
    EXPECT_EQ(MeterPainter::FilledRect({0, 0, 1000, 4}, 0, 2000000000, 1000000000, false).width(), 500);
}

// Solid-colour skins in a temporary folder make the layers easy to tell apart.
class MeterSkinTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes a 10 by 10 SVG filled with one colour and returns its path, which the painter accepts
    // in place of a resource skin name. The colour is pasted into the fill attribute as it stands,
    // so a caller may close that attribute and add another.
    QString SolidSkin(const char* name, const char* color) {
        const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".svg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                              "<rect width=\"10\" height=\"10\" fill=\"") +
                   color + "\"/></svg>");
        return path;
    }

    // The layers of the main window's input meters.
    static MeterPainter::Layers MainWindowLayers() {
        return {QStringLiteral("skin_LevelMeter_pos_bottom2x"), QStringLiteral("skin_LevelMeter_pos_mid2x"),
                QStringLiteral("skin_LevelMeter_pos_top2x")};
    }

    QTemporaryDir dir;
};

// The bar is 100 pixels wide at the default range, with a red background and a blue position skin.
// The number of blue columns on row 3 equals the value: 0, 50 and 100. Below full, the last column
// still shows red.
TEST_F(MeterSkinTest, PlainBarAtItsMinimumDrawsTheBackgroundOnly) {
    MeterPainter::Progress p;
    p.bkgndSkin = SolidSkin("bk", "#ff0000");
    p.posSkin = SolidSkin("pos", "#0000ff");
    for (auto [value, filledColumns] : {std::pair{0, 0}, std::pair{50, 50}, std::pair{100, 100}}) {
        p.value = value;
        QImage image = Transparent(100, 6);
        QPainter painter(&image);
        MeterPainter::PaintProgress(painter, image.rect(), p);
        painter.end();
        int blue = 0;
        for (int x = 0; x < 100; ++x) blue += qBlue(image.pixel(x, 3)) > 200;
        EXPECT_EQ(blue, filledColumns) << value;
        if (filledColumns < 100) {
            EXPECT_EQ(image.pixelColor(99, 3), QColor(Qt::red)) << value;
        }
    }
}

// At level 30 of 90 on 90 rows, rows 60 to 89 are lit and the middle layer covers rows 0 to 59.
// The empty top layer draws nothing, so the dark middle and the green bottom show as they are.
TEST_F(MeterSkinTest, LayersAreDrawnBottomMiddleTopAndMissingOnesAreSkipped) {
    MeterPainter::Layers layers{SolidSkin("b", "#00ff00"), SolidSkin("m", "#202020"), QString()};
    QImage image = Transparent(16, 90);
    QPainter painter(&image);
    MeterPainter::PaintLayers(painter, image.rect(), 0, 90, 30, true, layers);
    painter.end();
    EXPECT_EQ(image.pixelColor(8, 10), QColor(0x20, 0x20, 0x20));  // unlit above the level
    EXPECT_EQ(image.pixelColor(8, 80), QColor(Qt::green));         // lit below it
}

// Only a solid bottom layer at scale 1 or 2 counts as opaque. A missing or half-transparent
// bottom, or scale 1.5, does not. Each opaque case at scale 1 is checked by painting three levels
// onto a transparent canvas and requiring full alpha. The meter sets WA_OpaquePaintEvent from this
// and clears it when its bottom skin is removed.
TEST_F(MeterSkinTest, OnlyMetersWhoseLayersCoverThemSkipWhatLiesBeneath) {
    InitResources();
    const MeterPainter::Layers main = MainWindowLayers();
    struct Case {
        const char* name;
        MeterPainter::Layers layers;
        qreal scale;
        bool opaque;
    };
    const Case cases[] = {
        {"main window", main, 1, true},
        {"main window at 2x", main, 2, true},
        {"fractional scale", main, 1.5, false},
        {"no bottom layer", {QString(), main.mid, main.top}, 1, false},
        {"see-through bottom",
         {SolidSkin("glass", "#ff0000\" fill-opacity=\"0.5"), main.mid, main.top},
         1,
         false},
        {"solid bottom alone", {SolidSkin("solid", "#00ff00"), QString(), QString()}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeterPainter::LayersAreOpaque(QSize(16, 91), c.scale, c.layers), c.opaque);
        if (!c.opaque || c.scale != 1) continue;
        // What the claim rests on: every level paints every pixel, whatever was there before.
        for (int value : {0, 37, 90}) {
            QImage image = Transparent(16, 91);
            QPainter painter(&image);
            MeterPainter::PaintLayers(painter, image.rect(), 0, 90, value, true, c.layers);
            painter.end();
            bool covered = true;
            for (int y = 0; y < 91; ++y) {
                for (int x = 0; x < 16; ++x) covered = covered && qAlpha(image.pixel(x, y)) == 255;
            }
            EXPECT_TRUE(covered) << value;
        }
    }
    auto meter = MainWindowMeter<NvProgressEX1>();
    EXPECT_TRUE(meter->testAttribute(Qt::WA_OpaquePaintEvent));
    meter->SetSkinPosBottom(QString());
    EXPECT_FALSE(meter->testAttribute(Qt::WA_OpaquePaintEvent));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    // Returns false, so every event still reaches the watched object.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// With opaque layers, the test expects a level change to repaint only the meter, and no paint
// reaches the panel or the window. Without a bottom layer, each change also repaints them.
// qWait(20) lets each update be painted before the next.
TEST(MeterRepaint, AnOpaqueMeterRepaintsOnlyItselfWhenItsLevelChanges) {
    for (bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque layers" : "no bottom layer");
        QWidget window;
        window.resize(120, 140);
        QWidget* panel = new QWidget(&window);  // what lies beneath, as the mixer panel
        panel->setGeometry(10, 10, 100, 120);
        // Declared after the window, so its unique_ptr deletes the meter while its parent panel
        // still exists.
        auto meter = MainWindowMeter<NvProgressEX1>();
        meter->setParent(panel);
        meter->move(20, 14);
        if (!opaque) meter->SetSkinPosBottom(QString());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        PaintCounter beneath, itself;
        panel->installEventFilter(&beneath);
        window.installEventFilter(&beneath);
        meter->installEventFilter(&itself);
        for (int level : {30, 60, 10, 80}) {
            meter->SetValue(level);
            QTest::qWait(20);
        }
        EXPECT_GE(itself.paints, 4);
        if (opaque) {
            EXPECT_EQ(beneath.paints, 0);
        } else {
            EXPECT_GE(beneath.paints, 4);  // a see-through meter needs its background repainted
        }
    }
}

// The layers drawn one by one, as a meter always drew them: the reference for any shortcut.
QImage LayersOneByOne(const QSize& size, qreal dpr, int value, bool vertical,
                      const MeterPainter::Layers& layers) {
    // Paints bottom over the whole rect, middle only over the part beyond the level (skipped when
    // empty, at full level), then top over the whole rect. The background is magenta, at the given
    // pixel ratio, with the range fixed at 0 to 90.
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    const QRect rect(QPoint(0, 0), size);
    MeterPainter::DrawSkin(painter, rect, layers.bottom);
    const QRect beyond = MeterPainter::BeyondLevelRect(rect, 0, 90, value, vertical);
    if (!beyond.isEmpty()) MeterPainter::DrawSkin(painter, beyond, layers.mid);
    MeterPainter::DrawSkin(painter, rect, layers.top);
    return image;
}

// PaintLayers is compared pixel for pixel with that reference at every level from 0 to 90, upright
// and lying down, at pixel ratios 1 and 2. The gradient middle layer would show any cut taken from
// one rendered picture of it. The meter sits at (3, 5) and its area is cut out in device pixels.
// The top-row corners must stay magenta, so nothing is drawn outside. ASSERT stops at the first
// mismatch.
TEST_F(MeterSkinTest, EveryLevelLooksTheSameAsTheLayersDrawnOneByOne) {
    InitResources();
    const MeterPainter::Layers main = MainWindowLayers();
    // A middle layer shaded from top to bottom cannot be cut from one picture of it.
    const QString shaded = dir.filePath(QStringLiteral("shaded.svg"));
    QFile file(shaded);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><defs><linearGradient "
        "id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"#000\"/><stop "
        "offset=\"1\" stop-color=\"#fff\"/></linearGradient></defs><rect width=\"10\" height=\"10\" "
        "fill=\"url(#g)\"/></svg>");
    file.close();
    const MeterPainter::Layers shadedMid{main.bottom, shaded, main.top};
    struct Case {
        const char* name;
        MeterPainter::Layers layers;
        QSize size;
        bool vertical;
    };
    const Case cases[] = {
        {"main window", main, {16, 91}, true},
        {"lying down", main, {91, 16}, false},
        {"shaded middle", shadedMid, {16, 91}, true},
    };
    for (const Case& c : cases) {
        for (qreal dpr : {1.0, 2.0}) {
            for (int value = 0; value <= 90; ++value) {
                SCOPED_TRACE(testing::Message() << c.name << " at " << dpr << "x, level " << value);
                // The meter sits away from the corner, as in a window; around it nothing changes.
                const QPoint at(3, 5);
                QImage image((c.size + QSize(at.x(), at.y())) * dpr, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(dpr);
                image.fill(Qt::magenta);
                QPainter painter(&image);
                MeterPainter::PaintLayers(painter, QRect(at, c.size), 0, 90, value, c.vertical, c.layers);
                painter.end();
                ASSERT_EQ(image.copy(QRect(at * dpr, c.size * dpr)),
                          LayersOneByOne(c.size, dpr, value, c.vertical, c.layers));
                ASSERT_EQ(image.pixelColor(0, 0), QColor(Qt::magenta));
                ASSERT_EQ(image.pixelColor(image.width() - 1, 0), QColor(Qt::magenta));
            }
        }
    }
}

// The real meter at level 45 is rendered at ratios 1 and 2, with the sample points scaled to
// match. Row 80 is below the level and must be lit; row 10 is above it and must be dark.
TEST(MeterArtwork, MainWindowMeterIsLitBelowTheLevelAndDarkAbove) {
    auto meter = MainWindowMeter<NvProgressEX1>();
    meter->SetValue(45);
    for (qreal dpr : {1.0, 2.0}) {
        QImage image(QSize(16, 91) * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::black);
        QPainter painter(&image);
        meter->render(&painter);
        painter.end();
        // Segment centres (gaps every third pixel) well above and below the level.
        const QColor lit = image.pixelColor(QPoint(8, 80) * dpr);
        const QColor unlit = image.pixelColor(QPoint(8, 10) * dpr);
        EXPECT_GT(lit.green(), 120) << dpr;
        EXPECT_GT(lit.blue(), 100) << dpr;
        EXPECT_LT(unlit.value(), 70) << dpr;
    }
}

// NvVumeter answers to nvprogress and progress. NvProgressEX1 answers to nvprogressex and the
// qualified ui::NvProgressEX but not to nvprogress. The group does not answer to progress.
TEST(MeterClasses, AnswerToTheirToolkitNames) {
    NvProgress progress;
    NvVumeter vumeter;
    NvVuGroup group;
    NvProgressEX ex;
    NvProgressEX1 ex1;
    struct Case {
        const QObject* object;
        const char* name;
        bool answers;
    };
    const Case cases[] = {
        {&progress, "nvprogress", true},  {&progress, "progress", true},  {&progress, "nvvumeter", false},
        {&vumeter, "nvvumeter", true},    {&vumeter, "nvprogress", true}, {&vumeter, "progress", true},
        {&group, "nvvugroup", true},      {&group, "progress", false},    {&ex, "nvprogressex", true},
        {&ex, "progress", true},          {&ex, "nvprogress", false},     {&ex1, "nvprogressex1", true},
        {&ex1, "nvprogressex", true},     {&ex1, "progress", true},       {&ex1, "nvprogress", false},
        {&ex1, "ui::NvProgressEX", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsClass(c.object, c.name), c.answers)
            << c.object->metaObject()->className() << " " << c.name;
    }
}

// --- NvVuGroup ------------------------------------------------------------------------------------

namespace {

class FakeLevelSource : public NvVuGroup::ILevelSource {
  public:
    bool IsActive() const override { return active; }
    // Copies at most count stored levels and returns how many, so meters past that number keep
    // their value. Each call counts as one poll.
    int FillLevels(int* levels, int count) override {
        ++polls;
        int n = 0;
        for (; n < count && n < static_cast<int>(values.size()); ++n)
            levels[n] = values[static_cast<size_t>(n)];
        return n;
    }

    bool active = true;
    std::vector<int> values;
    int polls = 0;
};

}  // namespace

class VuGroupTest : public ::testing::Test {
  protected:
    // Three vumeters start at 30 so an unfilled one stands out. The plain NvProgress child shows
    // that CollectMeters takes only vumeters. Start puts the group on its window's timeline.
    void SetUp() override {
        group = new NvVuGroup(&window);
        for (int i = 0; i < 3; ++i) {
            auto* meter = new NvVumeter(group);
            meter->SetValue(30);
            meters.push_back(meter);
        }
        new NvProgress(group);  // not a vumeter: not collected
        group->CollectMeters();
        group->SetLevelSource(&source);
        group->Start();
        timeline = STimeline::ForWidget(group);
    }

    // Declared before the window, so it outlives the window and the group the window owns.
    FakeLevelSource source;
    QWidget window;
    NvVuGroup* group = nullptr;  // owned by the window
    std::vector<NvVumeter*> meters;
    STimeline* timeline = nullptr;
};

// A poll fills the first meters and resets the countdown to 100. Each frame takes 10 from it, so
// nine more frames bring no poll and the tenth polls again.
TEST_F(VuGroupTest, ActiveSourceFeedsTheFirstMetersEveryTenFrames) {
    ASSERT_EQ(group->MeterCount(), 3);
    source.values = {70, 20};
    timeline->RunFrame();
    EXPECT_EQ(source.polls, 1);
    EXPECT_EQ(meters[0]->Value(), 70);
    EXPECT_EQ(meters[1]->Value(), 20);
    EXPECT_EQ(meters[2]->Value(), 30);  // not filled: unchanged
    EXPECT_EQ(group->Countdown(), 100);
    for (int i = 0; i < 9; ++i) timeline->RunFrame();
    EXPECT_EQ(source.polls, 1);
    timeline->RunFrame();
    EXPECT_EQ(source.polls, 2);
}

// An inactive source is not polled: every meter drops to 0 and the countdown becomes 2000. Another
// 199 frames take 1990, leaving 10, so the source just reactivated is polled on the next frame.
TEST_F(VuGroupTest, InactiveSourceDropsAllMetersAndWaitsLonger) {
    source.active = false;
    timeline->RunFrame();
    EXPECT_EQ(source.polls, 0);
    for (NvVumeter* meter : meters) EXPECT_EQ(meter->Value(), 0);
    EXPECT_EQ(group->Countdown(), 2000);
    for (int i = 0; i < 199; ++i) timeline->RunFrame();
    source.active = true;
    EXPECT_EQ(source.polls, 0);
    timeline->RunFrame();
    EXPECT_EQ(source.polls, 1);
}

// Deleting the group sets each collected meter to 0, seen through valueChanged, and takes the
// group off the timeline, which then stops.
TEST_F(VuGroupTest, DestructionZeroesTheMetersAndLeavesTheTimeline) {
    std::vector<int> lastValues(3, -1);
    QObject watcher;
    for (int i = 0; i < 3; ++i) {
        QObject::connect(meters[static_cast<size_t>(i)], &SProgress::valueChanged, &watcher,
                         [&lastValues, i](int v) { lastValues[static_cast<size_t>(i)] = v; });
    }
    ASSERT_TRUE(group->IsOnTimeline());
    delete group;
    EXPECT_EQ(lastValues, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(timeline->HandlerCount(), 0);
    EXPECT_FALSE(timeline->IsRunning());
}

// One timeline serves a whole window, and a null widget has none. A second registration of a
// handler is ignored. A handler removed during RunFrame is not called in that frame, and removing
// the last one stops the timer.
TEST(Timeline, HandlersMayLeaveDuringAFrameAndTheTimerRunsOnlyWhileNeeded) {
    QWidget window;
    auto* child = new QWidget(&window);
    STimeline* timeline = STimeline::ForWidget(child);
    EXPECT_EQ(STimeline::ForWidget(&window), timeline);  // one per window
    EXPECT_EQ(STimeline::ForWidget(nullptr), nullptr);

    struct Counter : ITimelineHandler {
        STimeline* timeline = nullptr;
        ITimelineHandler* removeOther = nullptr;
        int frames = 0;
        void OnNextFrame() override {
            ++frames;
            if (removeOther) timeline->UnregisterHandler(removeOther);
        }
    };
    Counter first, second;
    first.timeline = timeline;
    first.removeOther = &second;
    timeline->RegisterHandler(&first);
    timeline->RegisterHandler(&second);
    timeline->RegisterHandler(&first);  // once only
    EXPECT_EQ(timeline->HandlerCount(), 2);
    EXPECT_TRUE(timeline->IsRunning());
    timeline->RunFrame();
    EXPECT_EQ(first.frames, 1);
    EXPECT_EQ(second.frames, 0);  // removed before its turn
    timeline->UnregisterHandler(&first);
    EXPECT_FALSE(timeline->IsRunning());
}

TEST(Timeline, RealFramesDriveAnArmedMeterToZero) {
    auto meter = MainWindowMeter<NvProgressEX1>();
    // Shown so that updates lead to real paint events, where the fall-off is applied.
    meter->show();
    meter->SetValue(90);
    Repaint(*meter);
    meter->ArmFallOff();
    // 10 ms frames and real repaints: down from 90 in 12 steps, well within a second.
    for (int i = 0; i < 100 && meter->IsOnTimeline(); ++i) QTest::qWait(10);
    EXPECT_FALSE(meter->IsOnTimeline());
    EXPECT_EQ(meter->DisplayedValue(), 0);
}

// The first meter's change handler detaches the source in the middle of a frame, yet the second
// meter still gets 20 from the levels already fetched. Ten frames later there is no source, so
// there is no new poll and every meter drops to 0.
TEST_F(VuGroupTest, AMeterMayDetachTheSourceWhenItsLevelChanges) {
    QObject watcher;
    QObject::connect(meters[0], &SProgress::valueChanged, &watcher,
                     [this] { group->SetLevelSource(nullptr); });
    source.values = {70, 20};
    timeline->RunFrame();  // would hang if the lock were still held while the meters are set
    EXPECT_EQ(meters[1]->Value(), 20);
    for (int i = 0; i < 10; ++i) timeline->RunFrame();
    EXPECT_EQ(source.polls, 1);
    EXPECT_EQ(meters[0]->Value(), 0);  // no source any more: all meters dropped
}

// With no skins set, the bar uses its built-in artwork. At 50 of 100 on 100 pixels the fill ends
// at x 50, so x 25 shows the bright fill and x 75 the dark track.
TEST(MeterArtwork, PlainBarWithoutSkinsUsesTheBuiltInTrackAndFill) {
    InitResources();
    NvProgress bar;
    bar.resize(100, 6);
    bar.SetValue(50);
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    bar.render(&painter);
    painter.end();
    const QColor fill = image.pixelColor(25, 3);
    const QColor track = image.pixelColor(75, 3);
    EXPECT_GT(fill.blue(), 150);  // the accent
    EXPECT_GT(fill.green(), 150);
    EXPECT_LT(track.value(), 70);  // a dark track
    EXPECT_GT(track.value(), 20);
}
