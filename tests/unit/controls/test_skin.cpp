// Skin lookup, state fallback and nine-slice drawing of the program's artwork.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ui/controls/Skin.h"

using ui::Skin;
using ui::SkinState;

namespace {

QImage Draw(const Skin* skin, QSize size, SkinState state = SkinState::Normal, bool checked = false) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    skin->Draw(p, QRectF(QPointF(0, 0), QSizeF(size)), state, checked);
    return img;
}

bool Filled(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 128; }

TEST(Skin, LookupByNameReferenceAndMissing) {
    const Skin* byName = Skin::Find(QStringLiteral("knob_face"));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(Skin::Find(QStringLiteral("skin:knob_face")), byName);
    EXPECT_EQ(Skin::Find(QStringLiteral("IMG.Bitmap:knob_face")), byName);
    EXPECT_EQ(byName->Size(), QSize(82, 80));
    EXPECT_EQ(Skin::Find(QStringLiteral("no_such_skin")), nullptr);
    EXPECT_EQ(Skin::Find(QString()), nullptr);
}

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

TEST(Skin, FrameSkinsKeepTheirCorners) {
    const Skin* select = Skin::Find(QStringLiteral("btn_select"));
    ASSERT_NE(select, nullptr);
    ASSERT_FALSE(select->Margins().isNull());
    const QImage wide = Draw(select, QSize(400, 28));
    EXPECT_TRUE(Filled(wide, 12, 1)) << "the top edge is straight right after a small corner";
    EXPECT_FALSE(Filled(wide, 0, 0));
    EXPECT_TRUE(Filled(wide, 200, 14));
}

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
