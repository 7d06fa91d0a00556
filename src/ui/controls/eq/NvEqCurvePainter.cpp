#include "ui/controls/eq/NvEqCurvePainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

double PointX(const QRect& rect, const NvEQSettings& s, const NvEQLayout& l, int i) {
    return rect.x() + s.ldist + i * l.pixPerPoint;
}

// One device pixel in the painter's units.
double DevicePixel(const QPainter& painter) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return dpr > 0.0 ? 1.0 / dpr : 1.0;
}

QPen CurvePen(const QColor& color, double width) {
    QPen pen(color, width);
    // Neighbouring segments are almost in line, so bevel joins look like round ones and cost less.
    pen.setJoinStyle(Qt::BevelJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void PaintCurrentBand(QPainter& painter, const QRect& rect, const NvEQSettings& s, const NvEQLayout& l,
                      std::span<const double> current, const NvEqCurvePainter::Style& style) {
    const int n = static_cast<int>(current.size());
    const double y0 = NvEqCurvePainter::ZeroLineY(rect, s, l);
    const double plotBottom = rect.y() + s.tdist + l.plotHeight;
    const double base = rect.y() + s.tdist + s.dbMax * l.pixPerDb;
    QPolygonF curve;
    curve.reserve(n);
    for (int i = 0; i < n; ++i) {
        curve << QPointF(PointX(rect, s, l, i), std::min(y0 - current[i] * l.pixPerDb, plotBottom));
    }
    curve = NvEqCurvePainter::ThinToColumns(curve, y0, DevicePixel(painter));

    QPolygonF polygon;
    polygon.reserve(curve.size() + 2);
    polygon << QPointF(rect.x() + s.ldist, base) << curve << QPointF(PointX(rect, s, l, n - 1), base);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.colorCurrLine);
    painter.drawPolygon(polygon, Qt::OddEvenFill);

    painter.setPen(CurvePen(style.colorCurrLine, style.lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(curve);
}

}  // namespace

int NvEqCurvePainter::ZeroLineY(const QRect& rect, const NvEQSettings& s, const NvEQLayout& l) {
    return rect.y() + s.tdist + static_cast<int>(std::trunc(s.dbMax * l.pixPerDb));
}

QPolygonF NvEqCurvePainter::ThinToColumns(const QPolygonF& points, double y0, double column) {
    if (points.size() < 3 || column <= 0.0) return points;
    QPolygonF thinned;
    thinned.reserve(points.size());
    thinned << points.front();
    const double x0 = points.front().x();
    long long bucket = -1;
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        const QPointF& p = points[i];
        const auto b = static_cast<long long>(std::floor((p.x() - x0) / column));
        if (b != bucket) {
            bucket = b;
            thinned << p;
        } else if (std::abs(p.y() - y0) > std::abs(thinned.back().y() - y0)) {
            thinned.back() = p;
        }
    }
    thinned << points.back();
    return thinned;
}

void NvEqCurvePainter::Paint(QPainter& painter, const QRect& rect, const NvEQSettings& s, const NvEQLayout& l,
                             std::span<const double> total, std::span<const double> current, int pointCount,
                             const Style& style) {
    if (pointCount <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (static_cast<int>(current.size()) == pointCount) PaintCurrentBand(painter, rect, s, l, current, style);

    const double y0 = ZeroLineY(rect, s, l);
    const bool haveTotal = static_cast<int>(total.size()) == pointCount;
    QPolygonF line;
    line.reserve(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        line << QPointF(PointX(rect, s, l, i), haveTotal ? y0 - total[i] * l.pixPerDb : y0);
    }
    QColor color = style.colorLine;
    color.setAlpha(255);
    painter.setPen(CurvePen(color, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(ThinToColumns(line, y0, DevicePixel(painter)));
    painter.restore();
}

}  // namespace ui
