// Skin lookup, state fallback and nine-slice drawing of the program's artwork.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ui/controls/Skin.h"

using ui::Skin;
using ui::SkinState;

namespace {

// Paints a skin into a transparent image of the given size, so untouched pixels keep alpha 0.
QImage Draw(const Skin* skin, QSize size, SkinState state = SkinState::Normal, bool checked = false) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    skin->Draw(p, QRectF(QPointF(0, 0), QSizeF(size)), state, checked);
    return img;
}

// A pixel counts as covered when its alpha is above half.
bool Filled(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 128; }

// A bare name, the skin: prefix and the IMG.Bitmap: prefix all return the same object; unknown and
// empty names give null.
TEST(Skin, LookupByNameReferenceAndMissing) {
    const Skin* byName = Skin::Find(QStringLiteral("knob_face"));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(Skin::Find(QStringLiteral("skin:knob_face")), byName);
    EXPECT_EQ(Skin::Find(QStringLiteral("IMG.Bitmap:knob_face")), byName);
    EXPECT_EQ(byName->Size(), QSize(82, 80));
    EXPECT_EQ(Skin::Find(QStringLiteral("no_such_skin")), nullptr);
    EXPECT_EQ(Skin::Find(QString()), nullptr);
}

// Checked and hover states draw their own images where the skin has them.
TEST(Skin, StatesPickTheirOwnImageOrFallBack) {
    const Skin* box = Skin::Find(QStringLiteral("chk_box"));
    ASSERT_NE(box, nullptr);
    const QImage plain = Draw(box, QSize(16, 16));
    const QImage checked = Draw(box, QSize(16, 16), SkinState::Normal, true);
    EXPECT_NE(plain, checked);
    EXPECT_NE(Draw(box, QSize(16, 16), SkinState::Hover), plain);
    // A skin without checked images draws its plain image for the checked state.
    const Skin* face = Skin::Find(QStringLiteral("knob_face"));
    EXPECT_EQ(Draw(face, QSize(82, 80), SkinState::Normal, true), Draw(face, QSize(82, 80)));
}

// The largest difference of one colour channel between two images of the same size.
int MaxChannelDiff(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

// A skin drawn at whole device pixels comes from its cached raster: it must look like its vector
// image rendered straight into the target, at every device pixel ratio, on the first draw (which
// fills the cache) and on the next ones.
TEST(Skin, CachedRasterLooksLikeTheVectorImage) {
    const std::pair<const char*, SkinState> cases[] = {
        {"knob_face", SkinState::Normal},
        {"knob_face", SkinState::Disabled},
        {"radio_dot", SkinState::Normal},
    };
    // Each case is drawn at device pixel ratio 1 and 2, where the 40 × 40 logical canvas holds 40
    // or 80 device pixels a side.
    for (const qreal ratio : {1.0, 2.0}) {
        for (const auto& [name, state] : cases) {
            SCOPED_TRACE(testing::Message() << name << " state " << int(state) << " at ratio " << ratio);
            const Skin* skin = Skin::Find(QString::fromLatin1(name));
            ASSERT_NE(skin, nullptr);
            const QRectF rect(0, 0, 40, 40);
            auto canvas = [&] {
                QImage img(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
                img.setDevicePixelRatio(ratio);
                img.fill(Qt::transparent);
                return img;
            };
            QImage vector = canvas();
            {
                // The reference is the skin's own SVG resource, with _disabled appended for the
                // disabled state, stretched to the rect like the skin.
                QSvgRenderer svg(QStringLiteral(":/skins/%1%2.svg")
                                     .arg(QString::fromLatin1(name), state == SkinState::Disabled
                                                                         ? QStringLiteral("_disabled")
                                                                         : QString()));
                ASSERT_TRUE(svg.isValid());
                svg.setAspectRatioMode(Qt::IgnoreAspectRatio);
                QPainter p(&vector);
                p.translate(0, 0);
                svg.render(&p, rect);
            }
            auto draw = [&] {
                QImage img = canvas();
                QPainter p(&img);
                p.translate(0, 0);  // a widget's painter always carries its offset in the window
                skin->Draw(p, rect, state);
                return img;
            };
            const QImage first = draw();
            // The second draw reads the cache filled by the first and must match it pixel for
            // pixel.
            EXPECT_EQ(draw(), first);
            // A channel may differ by up to 8 of 255 between the cached raster and the direct
            // vector render.
            EXPECT_LE(MaxChannelDiff(first, vector), 8);
        }
    }
}

// A wide frame keeps its rounded corner, so (0, 0) stays empty, while the straight top edge is
// filled by x = 12 and the middle is filled.
TEST(Skin, FrameSkinsKeepTheirCorners) {
    const Skin* select = Skin::Find(QStringLiteral("btn_select"));
    ASSERT_NE(select, nullptr);
    ASSERT_FALSE(select->Margins().isNull());
    const QImage wide = Draw(select, QSize(400, 28));
    EXPECT_TRUE(Filled(wide, 12, 1)) << "the top edge is straight right after a small corner";
    EXPECT_FALSE(Filled(wide, 0, 0));
    EXPECT_TRUE(Filled(wide, 200, 14));
}

// At 20 pixels the frame is lower than its corners allow, yet both ends stay rounded: the top and
// left middles are filled while the corner pixels stay empty.
TEST(Skin, FrameSmallerThanItsCornersStaysAPill) {
    const Skin* toggle = Skin::Find(QStringLiteral("btn_toggle"));
    ASSERT_NE(toggle, nullptr);
    const QImage low = Draw(toggle, QSize(96, 20));
    EXPECT_TRUE(Filled(low, 48, 1));
    EXPECT_TRUE(Filled(low, 1, 10));
    EXPECT_FALSE(Filled(low, 1, 1));
    EXPECT_FALSE(Filled(low, 94, 18));
}

}  // namespace
