#include "ui/controls/MeterPainter.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <cmath>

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

}  // namespace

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
    DrawSkin(painter, rect, layers.bottom);
    const QRect beyond = BeyondLevelRect(rect, min, max, value, vertical);
    if (!beyond.isEmpty()) DrawSkin(painter, beyond, layers.mid);
    DrawSkin(painter, rect, layers.top);
}

bool MeterPainter::LayersAreOpaque(const QSize& size, qreal scale, const Layers& layers) {
    if (size.isEmpty() || scale <= 0 || std::abs(scale - std::round(scale)) > 1e-6) return false;
    const QString key = QStringLiteral("%1|%2|%3x%4@%5")
                            .arg(layers.bottom, layers.top)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(scale);
    static QHash<QString, bool> known;
    if (auto it = known.constFind(key); it != known.constEnd()) return it.value();
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        DrawSkin(painter, QRect(QPoint(0, 0), size), layers.bottom);
        DrawSkin(painter, QRect(QPoint(0, 0), size), layers.top);
    }
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                opaque = false;
                break;
            }
        }
    }
    known.insert(key, opaque);
    return opaque;
}

bool MeterPainter::DrawSkin(QPainter& painter, const QRectF& rect, const QString& name) {
    const Skin* skin = FindMeterSkin(name);
    if (!skin) return false;
    skin->Draw(painter, rect);
    return true;
}

}  // namespace ui
