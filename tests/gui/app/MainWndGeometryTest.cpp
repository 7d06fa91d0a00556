// The main window's knobs, EQ display and EQ sliders have the sizes their skins and the card's
// panel were drawn for, and a click on a knob maps to the value that geometry gives.
#include <QWidget>
#include <cmath>

#include "AppFixture.h"
#include "ui/app/MainWndLayout.h"
#include "ui/controls/ControlUtil.h"
#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/NvRotaryKnob.h"
#include "ui/controls/NvSlider.h"
#include "unit/controls/MouseInput.h"

namespace {

constexpr int kKnobIds[] = {8000, 8001, 8002, 8009, 8016, 8017, 8020, 8022, 8023, 8038};

class MainWndGeometry : public ::testing::Test {
  protected:
    void SetUp() override {
        m_root.resize(974, 662);
        k9::CMainWndLayout::Build(&m_root);
    }
    ui::NvRotaryKnob* Knob(int id) { return qobject_cast<ui::NvRotaryKnob*>(ui::FindById(&m_root, id)); }
    QWidget m_root;
};

TEST_F(MainWndGeometry, TenKnobsOfTheSkinsSize) {
    for (int id : kKnobIds) {
        ui::NvRotaryKnob* k = Knob(id);
        ASSERT_NE(k, nullptr) << id;
        EXPECT_EQ(k->size(), QSize(82, 80)) << id;
        EXPECT_EQ(k->fgRadius(), 32) << id;
        EXPECT_EQ(k->dotRadius(), 25) << id;
        EXPECT_EQ(k->includedAngle(), 70) << id;
        EXPECT_TRUE(k->dotSkin().isEmpty()) << id;
    }
}

// Knob 8017 (0…250) clicked at points of its 82 × 80 box: the centre is (41, 40); the value is
// trunc(sweep · 250 / 290) with π taken as 3.14. A pixel either side of straight up (sweep 145)
// tells whether the centre is where the box puts it.
struct KnobClick {
    QPoint at;
    int value;
    QPoint dot;  // where the mapping puts the dot, 25 pixels from the centre
};

void PrintTo(const KnobClick& c, std::ostream* os) { *os << c.at.x() << "," << c.at.y(); }

class KnobClickTest : public MainWndGeometry, public ::testing::WithParamInterface<KnobClick> {};

TEST_P(KnobClickTest, ValueFollowsTheDescribedGeometry) {
    ui::NvRotaryKnob* k = Knob(8017);
    ASSERT_NE(k, nullptr);
    k->setEnabled(true);
    k->setValue(100);
    int fired = -1;
    QObject::connect(k, &ui::SSliderBar::EventSliderPos, [&](int v) { fired = v; });
    ctl_test::Press(k, GetParam().at);
    ctl_test::Release(k, GetParam().at);
    EXPECT_EQ(k->Centre(), QPoint(41, 40));
    EXPECT_EQ(k->value(), GetParam().value);
    EXPECT_EQ(fired, GetParam().value);
    EXPECT_EQ(k->DotPos(), GetParam().dot);
}

INSTANTIATE_TEST_SUITE_P(
    Points, KnobClickTest,
    ::testing::Values(KnobClick{{1, 40}, 47, {16, 40}},     // left: sweep 55
                      KnobClick{{81, 40}, 202, {66, 40}},   // right: sweep 235
                      KnobClick{{41, 41}, 250, {26, 60}},   // just below the centre: in the gap
                      KnobClick{{42, 5}, 126, {41, 15}},    // a pixel right of the top: past 145
                      KnobClick{{40, 5}, 123, {40, 15}},    // a pixel left of it
                      KnobClick{{76, 75}, 241, {58, 57}}),  // lower right, 45°: sweep 280.02
    [](const auto& info) { return "P" + std::to_string(info.index); });

TEST_F(MainWndGeometry, KnobDotStartsAtTheLowerLeftEndOfTheScale) {
    ui::NvRotaryKnob* k = Knob(8000);
    ASSERT_NE(k, nullptr);
    // d = 55° (π as 3.14): (trunc(41 − cos d · 25), trunc(40 + sin d · 25)).
    const double d = 55 * 3.14 / 180;
    EXPECT_EQ(k->DotPos(), QPoint(int(41 - std::cos(d) * 25), int(40 + std::sin(d) * 25)));
}

// Where knob boxes have to share room (the reverb page), only their empty corners overlap: every
// ring stays whole inside its area and clear of its neighbours.
TEST_F(MainWndGeometry, KnobRingsFitTheirAreaAndDoNotTouch) {
    for (int a : kKnobIds) {
        ui::NvRotaryKnob* k = Knob(a);
        if (k->isHidden()) continue;
        const QPoint c = k->mapTo(k->parentWidget(), k->Centre());
        const QRect ring(c.x() - 32, c.y() - 32, 64, 64);
        EXPECT_TRUE(k->parentWidget()->rect().contains(ring)) << a;
        for (int b : kKnobIds) {
            ui::NvRotaryKnob* other = Knob(b);
            if (b == a || other->isHidden() || other->parentWidget() != k->parentWidget()) continue;
            const QPoint d = c - other->mapTo(other->parentWidget(), other->Centre());
            EXPECT_GT(std::hypot(d.x(), d.y()), 64.0) << a << " " << b;
        }
    }
}

TEST_F(MainWndGeometry, EqDisplayHasNoMarginsAndStartsAt20Hz) {
    auto* eq = m_root.findChild<ui::NvEQ*>(QStringLiteral("eq_curve"));
    ASSERT_NE(eq, nullptr);
    const ui::NvEQSettings& s = eq->Settings();
    EXPECT_EQ(s.ldist, 0);
    EXPECT_EQ(s.tdist, 0);
    EXPECT_EQ(s.rdist, 0);
    EXPECT_EQ(s.bdist, 0);
    EXPECT_EQ(s.dbMax, 12);
    EXPECT_EQ(s.dbMin, -12);
    EXPECT_EQ(s.nKedu, 4);
    EXPECT_EQ(s.dbKeduVal, 6);
    EXPECT_EQ(s.zeroXFreq, 20);
}

TEST_F(MainWndGeometry, EqSlidersAre17By92) {
    for (int id = 2025; id <= 2034; ++id) {
        QWidget* s = ui::FindById(&m_root, id);
        ASSERT_NE(qobject_cast<ui::NvSlider*>(s), nullptr) << id;
        EXPECT_EQ(s->size(), QSize(17, 92)) << id;
    }
}

}  // namespace
