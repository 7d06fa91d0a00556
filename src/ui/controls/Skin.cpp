#include "ui/controls/Skin.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <algorithm>
#include <array>

#include "core/base/Log.h"

// The artwork is compiled into the k9res library; a static library's resource initialiser is only
// linked when something refers to it, so the skins refer to it here.
static void InitSkinResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(k9res);
        return true;
    }();
    (void)done;
}

namespace ui {

namespace {

constexpr int kStateCount = 8;  // 4 states x (unchecked, checked)

const char* StateSuffix(int index) {
    static constexpr std::array<const char*, kStateCount> kSuffixes = {
        "",         "_hover",         "_pushed",         "_disabled",
        "_checked", "_checked_hover", "_checked_pushed", "_checked_disabled"};
    return kSuffixes[static_cast<size_t>(index)];
}

QString StripReference(const QString& reference) {
    QString name = reference.trimmed();
    const int colon = name.indexOf(QLatin1Char(':'));
    // "IMG.Bitmap:name" and "skin:name" name a skin; ":/path" is a resource path.
    if (colon > 0) name = name.mid(colon + 1);
    return name;
}

// One image of one state: a vector renderer or a bitmap.
struct Image {
    std::unique_ptr<QSvgRenderer> svg;
    QImage bitmap;
    bool IsNull() const { return !svg && bitmap.isNull(); }
    QSize Size() const { return svg ? svg->defaultSize() : bitmap.size(); }
    void Render(QPainter& p, const QRectF& target) const {
        if (svg) {
            svg->render(&p, target);
        } else {
            p.drawImage(target, bitmap);
        }
    }
};

QMargins ReadMargins(const QString& svgPath) {
    QFile f(svgPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression kMargins(QStringLiteral("data-margins=\"(\\d+),(\\d+),(\\d+),(\\d+)\""));
    const QRegularExpressionMatch m = kMargins.match(QString::fromUtf8(f.read(4096)));
    if (!m.hasMatch()) return {};
    return QMargins(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                    m.captured(4).toInt());
}

Image LoadImage(const QString& base, QMargins* margins) {
    Image image;
    const QString svgPath = base.endsWith(QLatin1String(".svg")) ? base : base + QStringLiteral(".svg");
    if (QFile::exists(svgPath)) {
        auto renderer = std::make_unique<QSvgRenderer>(svgPath);
        if (renderer->isValid()) {
            renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
            image.svg = std::move(renderer);
            if (margins) *margins = ReadMargins(svgPath);
            return image;
        }
        K9_FAIL("invalid vector image %s", qUtf8Printable(svgPath));
    }
    const QString pngPath = base.endsWith(QLatin1String(".png")) ? base : base + QStringLiteral(".png");
    if (QFile::exists(pngPath)) image.bitmap.load(pngPath);
    return image;
}

QString BasePath(const QString& name) {
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String(":/"))) {
        QString base = name;
        if (base.endsWith(QLatin1String(".svg")) || base.endsWith(QLatin1String(".png"))) base.chop(4);
        return base;
    }
    return QStringLiteral(":/skins/") + name;
}

// Rendering a vector image costs far more than copying its pixels, and most controls repaint
// their skins at one size over and over (a knob while it is dragged, a meter at every level
// report). So a skin drawn at device-pixel-aligned positions without rotation is rendered once
// per state, device size and scale into an image and copied from there after.
struct RasterKey {
    int image = 0;
    QSize deviceSize;
    qreal scale = 1;
    bool operator==(const RasterKey& o) const {
        return image == o.image && deviceSize == o.deviceSize && scale == o.scale;
    }
};

size_t qHash(const RasterKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.image, k.deviceSize.width(), k.deviceSize.height(), k.scale);
}

// Images larger than this (device pixels) are rendered each time: they are drawn rarely, and
// keeping them would cost more memory than the time saved is worth.
constexpr qint64 kMaxRasterPixels = 256 * 256;
// A skin drawn at many sizes (a stretched frame skin) keeps only its latest few.
constexpr int kMaxRastersPerSkin = 24;

// The scale of a painter whose transform only scales evenly and translates; 0 otherwise.
qreal EvenScale(const QTransform& t) {
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || !qFuzzyCompare(t.m11(), t.m22())) return 0;
    return t.m11();
}

bool IsWhole(qreal v) { return std::abs(v - std::round(v)) < 1e-6; }

}  // namespace

struct Skin::Impl {
    // The plain image is loaded with the skin; the other states when first drawn, as most controls
    // never show most of their states.
    QString base;
    mutable std::array<Image, kStateCount> images;
    mutable std::array<bool, kStateCount> loaded{};
    QMargins margins;
    mutable QHash<RasterKey, QImage> rasters;

    const Image& State(int index) const {
        const auto i = static_cast<size_t>(index);
        if (!loaded[i]) {
            loaded[i] = true;
            images[i] = LoadImage(base + QString::fromLatin1(StateSuffix(index)), nullptr);
        }
        return images[i];
    }

    // Draws image `index` into `rect` as vectors (nine-slice for frame skins).
    void RenderVector(QPainter& painter, const Image& image, const QRectF& rect) const;
    // The image rendered at `deviceSize`, from the cache; null when it cannot be cached.
    const QImage* Raster(int index, const QSize& deviceSize, qreal scale) const;

    const Image& Pick(SkinState state, bool checked) const {
        const int s = static_cast<int>(state);
        const int wanted = (checked ? 4 : 0) + s;
        if (const Image& image = State(wanted); !image.IsNull()) return image;
        // A checked state without its own image keeps the checked look; then the plain one.
        if (checked) {
            if (const Image& image = State(4); !image.IsNull()) return image;
        }
        if (const Image& image = State(s); !image.IsNull()) return image;
        return images[0];
    }
};

Skin::Skin(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Skin::~Skin() = default;

const Skin* Skin::Find(const QString& reference) {
    static QHash<QString, std::shared_ptr<Skin>> cache;
    static QSet<QString> missing;
    InitSkinResources();
    const QString name = StripReference(reference);
    if (name.isEmpty()) return nullptr;
    if (auto it = cache.constFind(name); it != cache.constEnd()) return it->get();
    if (missing.contains(name)) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->base = BasePath(name);
    impl->images[0] = LoadImage(impl->base, &impl->margins);
    impl->loaded[0] = true;
    if (impl->images[0].IsNull()) {
        K9_FAIL("skin %s not found", qUtf8Printable(name));
        missing.insert(name);
        return nullptr;
    }
    std::shared_ptr<Skin> skin(new Skin(std::move(impl)));
    cache.insert(name, skin);
    return skin.get();
}

QSize Skin::Size() const { return m_impl->images[0].Size(); }

QMargins Skin::Margins() const { return m_impl->margins; }

void Skin::Draw(QPainter& painter, const QRectF& rect, SkinState state, bool checked) const {
    const Image& image = m_impl->Pick(state, checked);
    if (image.IsNull() || rect.isEmpty()) return;
    if (image.svg) {
        const QTransform t = painter.deviceTransform();
        const qreal scale = EvenScale(t);
        const QRectF device = t.mapRect(rect);
        if (scale > 0 && IsWhole(device.x()) && IsWhole(device.y()) && IsWhole(device.width()) &&
            IsWhole(device.height())) {
            const int index = int(&image - m_impl->images.data());
            const QSize size(qRound(device.width()), qRound(device.height()));
            if (const QImage* raster = m_impl->Raster(index, size, scale)) {
                painter.drawImage(rect.topLeft(), *raster);
                return;
            }
        }
    }
    m_impl->RenderVector(painter, image, rect);
}

const QImage* Skin::Impl::Raster(int index, const QSize& deviceSize, qreal scale) const {
    if (qint64(deviceSize.width()) * deviceSize.height() > kMaxRasterPixels) return nullptr;
    const RasterKey key{index, deviceSize, scale};
    if (auto it = rasters.constFind(key); it != rasters.constEnd()) return &it.value();
    if (rasters.size() >= kMaxRastersPerSkin) rasters.clear();
    QImage canvas(deviceSize, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        RenderVector(p, State(index), QRectF(QPointF(0, 0), QSizeF(deviceSize) / scale));
    }
    // An image keeps the paint engine it was drawn with (rasteriser, outline and brush buffers,
    // several times the pixels' size) for as long as it lives; the cache keeps a plain copy.
    return &rasters.insert(key, canvas.copy()).value();
}

void Skin::Impl::RenderVector(QPainter& painter, const Image& image, const QRectF& rect) const {
    const QMargins m = margins;
    const QSizeF src = image.Size();
    if (m.isNull()) {
        image.Render(painter, rect);
        return;
    }
    // Nine-slice: each cell of the source maps onto its cell of the target; the whole image is
    // rendered under that cell's transform, clipped to the cell, so corners stay vector-sharp. A
    // target smaller than the corners shrinks the corners evenly (a pill stays a pill).
    const qreal k = std::min({1.0, rect.width() / std::max(1, m.left() + m.right()),
                              rect.height() / std::max(1, m.top() + m.bottom())});
    const std::array<qreal, 4> sx = {0, qreal(m.left()), src.width() - m.right(), src.width()};
    const std::array<qreal, 4> sy = {0, qreal(m.top()), src.height() - m.bottom(), src.height()};
    const std::array<qreal, 4> dx = {rect.left(), rect.left() + m.left() * k, rect.right() - m.right() * k,
                                     rect.right()};
    const std::array<qreal, 4> dy = {rect.top(), rect.top() + m.top() * k, rect.bottom() - m.bottom() * k,
                                     rect.bottom()};
    for (size_t row = 0; row < 3; ++row) {
        for (size_t col = 0; col < 3; ++col) {
            const qreal sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
            const qreal dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
            const qreal kx = dw / sw, ky = dh / sh;
            painter.save();
            painter.setClipRect(QRectF(dx[col], dy[row], dw, dh), Qt::IntersectClip);
            const QRectF whole(dx[col] - sx[col] * kx, dy[row] - sy[row] * ky, src.width() * kx,
                               src.height() * ky);
            image.Render(painter, whole);
            painter.restore();
        }
    }
}

}  // namespace ui
