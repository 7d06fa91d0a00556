/*
 * Draws an equaliser response into a plot area: an optional filled band for one band's curve and
 * an opaque two-pixel line for the total curve, both sampled at points spaced pixPerPoint apart
 * from the left margin. A gain is drawn as its dB value times pixPerDb above a zero line that lies
 * dbMax·pixPerDb below the top margin. Paint saves the painter's state and restores it when done,
 * so callers keep their pen, brush and hints.
 */
#include "ui/controls/NvEqCurvePainter.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Point i sits ldist + i·pixPerPoint right of the rect's left edge; ldist 10, pixPerPoint 4, i 3
// gives x + 22.
double PointX(const QRect& rect, const NvEQSettings& s, const NvEQLayout& l, int i) {
    return rect.x() + s.ldist + i * l.pixPerPoint;
}

// The polygon is closed along the zero line, filled, then stroked along its curve points only, so
// the base edges get no outline.
void PaintCurrentBand(QPainter& painter, const QRect& rect, const NvEQSettings& s, const NvEQLayout& l,
                      std::span<const double> current, const NvEqCurvePainter::Style& style) {
    const int n = static_cast<int>(current.size());
    const double y0 = NvEqCurvePainter::ZeroLineY(rect, s, l);
    const double plotBottom = rect.y() + s.tdist + l.plotHeight;
    // The untruncated zero line, so the fill closes at 0 dB even where ZeroLineY rounds down.
    const double base = rect.y() + s.tdist + s.dbMax * l.pixPerDb;
    QPolygonF polygon;
    polygon.reserve(n + 2);
    polygon << QPointF(rect.x() + s.ldist, base);
    for (int i = 0; i < n; ++i) {
        // Larger y is lower, so the min keeps deep cuts from running below the plot: y0 100, −60
        // dB at 2 px/dB gives 220, drawn at plotBottom.
        polygon << QPointF(PointX(rect, s, l, i), std::min(y0 - current[i] * l.pixPerDb, plotBottom));
    }
    // Needs at least one point; Paint only calls this when current holds exactly pointCount > 0
    // samples.
    polygon << QPointF(PointX(rect, s, l, n - 1), base);

    painter.setPen(Qt::NoPen);
    painter.setBrush(style.colorCurrLine);
    painter.drawPolygon(polygon, Qt::OddEvenFill);

    QPen outline(style.colorCurrLine, style.lineWidth);
    outline.setJoinStyle(Qt::BevelJoin);
    outline.setCapStyle(Qt::RoundCap);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    // Starts after the first base corner and takes the n curve points, leaving both base corners
    // out.
    painter.drawPolyline(polygon.constData() + 1, n);
}

}  // namespace

// Truncates to whole pixels: top 0, tdist 5, dbMax 12 and 2.5 px/dB give 5 + 30 = 35.
int NvEqCurvePainter::ZeroLineY(const QRect& rect, const NvEQSettings& s, const NvEQLayout& l) {
    return rect.y() + s.tdist + static_cast<int>(std::trunc(s.dbMax * l.pixPerDb));
}

void NvEqCurvePainter::Paint(QPainter& painter, const QRect& rect, const NvEQSettings& s, const NvEQLayout& l,
                             std::span<const double> total, std::span<const double> current, int pointCount,
                             const Style& style) {
    // A zero or negative count draws nothing and leaves the painter untouched.
    if (pointCount <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The band is drawn first so the total line lies over it, and only when current holds exactly
    // one sample per point.
    if (static_cast<int>(current.size()) == pointCount) PaintCurrentBand(painter, rect, s, l, current, style);

    const double y0 = ZeroLineY(rect, s, l);
    // A total of any other length draws a flat line along the zero line.
    const bool haveTotal = static_cast<int>(total.size()) == pointCount;
    QPolygonF line;
    line.reserve(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        line << QPointF(PointX(rect, s, l, i), haveTotal ? y0 - total[i] * l.pixPerDb : y0);
    }
    QColor color = style.colorLine;
    // The line is always fully opaque, whatever alpha the style's colour has.
    color.setAlpha(255);
    QPen pen(color, 2.0);
    pen.setJoinStyle(Qt::BevelJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    painter.restore();
}

}  // namespace ui
