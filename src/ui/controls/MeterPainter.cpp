#include "ui/controls/MeterPainter.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "ui/controls/Skin.h"

namespace ui {

namespace {

const Skin* FindMeterSkin(const QString& name) {
    if (name.isEmpty()) return nullptr;
    // Meters repaint at every level report: the file checks are made once per name.
    static QHash<QString, const Skin*> known;
    if (auto it = known.constFind(name); it != known.constEnd()) return it.value();
    const QString meterBase = QStringLiteral(":/skins/meter/") + name;
    const Skin* skin =
        QFile::exists(meterBase + QStringLiteral(".svg")) || QFile::exists(meterBase + QStringLiteral(".png"))
            ? Skin::Find(meterBase)
            : Skin::Find(name);
    known.insert(name, skin);
    return skin;
}

// span · part div range, with the product in 64 bits.
int Scale(int span, long long part, long long range) {
    return static_cast<int>(static_cast<long long>(span) * part / range);
}

// The scale as a whole number, or 0 when it is not one.
int WholeScale(qreal scale) {
    const long whole = std::lround(scale);
    return whole > 0 && std::abs(scale - qreal(whole)) < 1e-6 ? int(whole) : 0;
}

bool AllOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255) return false;
        }
    }
    return true;
}

// Whether every row (vertical) or every column of the image is alike: a layer stretched along
// the level then looks the same at any length.
bool AlikeAlong(const QImage& image, bool vertical) {
    const auto bytes = static_cast<size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (vertical ? std::memcmp(line, image.constScanLine(0), bytes) != 0
                     : std::any_of(line, line + image.width(), [&](QRgb px) { return px != line[0]; })) {
            return false;
        }
    }
    return true;
}

// A layered meter at one size and whole-number scale, finished: lit all over (bottom and top) and
// unlit all over (bottom, middle, top). Level meters repaint at every level report, and copying
// the lit and the unlit part from these costs a fraction of drawing and blending three skins. That
// gives the same pixels only when both are opaque (nothing beneath shows through) and the middle
// layer looks the same however far it is stretched along the level (a shading across it only).
struct LayerPictures {
    QImage lit;
    QImage unlit;
    bool opaque = false;  // the lit picture covers every pixel
    bool usable = false;  // the pictures may stand in for the layers
};

struct PicturesKey {
    QString bottom, mid, top;
    QSize size;
    int scale = 1;
    bool vertical = true;
    bool operator==(const PicturesKey& o) const {
        return bottom == o.bottom && mid == o.mid && top == o.top && size == o.size && scale == o.scale &&
               vertical == o.vertical;
    }
};

size_t qHash(const PicturesKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.bottom, k.mid, k.top, k.size.width(), k.size.height(), k.scale, k.vertical);
}

QImage Layer(const QSize& size, int scale, std::initializer_list<const QString*> names) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const QString* name : names) MeterPainter::DrawSkin(painter, QRect(QPoint(0, 0), size), *name);
    return image;
}

// A few meter looks at a few sizes; more would only mean the skins or the screen changed.
constexpr int kMaxPictures = 16;

const LayerPictures& Pictures(const MeterPainter::Layers& layers, const QSize& size, int scale,
                              bool vertical) {
    static QHash<PicturesKey, LayerPictures> cache;
    const PicturesKey key{layers.bottom, layers.mid, layers.top, size, scale, vertical};
    if (auto it = cache.constFind(key); it != cache.constEnd()) return it.value();
    if (cache.size() >= kMaxPictures) cache.clear();
    LayerPictures pictures;
    pictures.lit = Layer(size, scale, {&layers.bottom, &layers.top});
    pictures.opaque = AllOpaque(pictures.lit);
    if (pictures.opaque && AlikeAlong(Layer(size, scale, {&layers.mid}), vertical)) {
        pictures.unlit = Layer(size, scale, {&layers.bottom, &layers.mid, &layers.top});
        pictures.usable = AllOpaque(pictures.unlit);
    }
    if (pictures.usable) {
        // Opaque pictures are copied, not blended.
        pictures.lit = pictures.lit.convertToFormat(QImage::Format_RGB32);
        pictures.unlit = pictures.unlit.convertToFormat(QImage::Format_RGB32);
    }
    return cache.insert(key, pictures).value();
}

// The painter's scale when it only scales by a whole number and moves by whole device pixels; 0
// otherwise.
int WholeDeviceScale(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != t.m22()) return 0;
    const int scale = WholeScale(t.m11());
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
    return scale > 0 && whole(t.dx()) && whole(t.dy()) ? scale : 0;
}

}  // namespace

bool MeterPainter::PaintFromPictures(QPainter& painter, const QRect& rect, const QRect& beyond, bool vertical,
                                     const Layers& layers) {
    const int scale = WholeDeviceScale(painter);
    if (scale == 0 || rect.isEmpty() || layers.bottom.isEmpty()) return false;
    const LayerPictures& pictures = Pictures(layers, rect.size(), scale, vertical);
    if (!pictures.usable) return false;
    const QRect unlit = beyond.intersected(rect);
    const QRegion lit = QRegion(rect).subtracted(unlit);
    auto copy = [&](const QImage& image, const QRect& part) {
        const QRect source(part.topLeft() - rect.topLeft(), part.size());
        painter.drawImage(part, image, QRect(source.topLeft() * scale, source.size() * scale));
    };
    for (const QRect& part : lit) copy(pictures.lit, part);
    if (!unlit.isEmpty()) copy(pictures.unlit, unlit);
    return true;
}

QRect MeterPainter::FilledRect(const QRect& rect, int min, int max, int value, bool vertical) {
    const long long range = static_cast<long long>(max) - min;
    if (range <= 0 || value <= min) return {};
    const long long part = static_cast<long long>(value) - min;
    const int bottom = rect.y() + rect.height();
    if (vertical) {
        const int top = bottom - Scale(rect.height(), part, range);
        return QRect(rect.x(), top, rect.width(), bottom - top);
    }
    return QRect(rect.x(), rect.y(), Scale(rect.width(), part, range), rect.height());
}

QRect MeterPainter::BeyondLevelRect(const QRect& rect, int min, int max, int value, bool vertical) {
    const long long range = static_cast<long long>(max) - min;
    if (range <= 0) return {};
    const long long part = static_cast<long long>(max) + min - value;
    QRect beyond;
    if (vertical) {
        beyond = QRect(rect.x(), rect.y(), rect.width(), Scale(rect.height(), part, range));
    } else {
        const int right = rect.x() + rect.width();
        const int left = right - Scale(rect.width(), part, range);
        beyond = QRect(left, rect.y(), right - left, rect.height());
    }
    return beyond.isEmpty() ? QRect() : beyond;
}

void MeterPainter::PaintProgress(QPainter& painter, const QRect& rect, const Progress& p) {
    DrawSkin(painter, rect, p.bkgndSkin);
    const QRect filled = FilledRect(rect, p.min, p.max, p.value, p.vertical);
    if (!filled.isEmpty()) DrawSkin(painter, filled, p.posSkin);
    if (!p.showPercent || p.max <= p.min) return;
    const long long percent =
        (static_cast<long long>(p.value) - p.min) * 100 / (static_cast<long long>(p.max) - p.min);
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("%1%").arg(percent));
}

void MeterPainter::PaintLayers(QPainter& painter, const QRect& rect, int min, int max, int value,
                               bool vertical, const Layers& layers) {
    const QRect beyond = BeyondLevelRect(rect, min, max, value, vertical);
    if (PaintFromPictures(painter, rect, beyond, vertical, layers)) return;
    DrawSkin(painter, rect, layers.bottom);
    if (!beyond.isEmpty()) DrawSkin(painter, beyond, layers.mid);
    DrawSkin(painter, rect, layers.top);
}

bool MeterPainter::LayersAreOpaque(const QSize& size, qreal scale, const Layers& layers) {
    const int whole = WholeScale(scale);
    return whole > 0 && !size.isEmpty() && Pictures(layers, size, whole, true).opaque;
}

bool MeterPainter::DrawSkin(QPainter& painter, const QRectF& rect, const QString& name) {
    const Skin* skin = FindMeterSkin(name);
    if (!skin) return false;
    skin->Draw(painter, rect);
    return true;
}

}  // namespace ui
