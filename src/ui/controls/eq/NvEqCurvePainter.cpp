#include "ui/controls/eq/NvEqCurvePainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

// Points closer than this (in device pixels) to the chord of their neighbours change no pixel's
// coverage visibly, so they are dropped before drawing.
constexpr double kSimplifyTolerance = 0.02;

void KeepFarthest(const QPolygonF& p, qsizetype a, qsizetype b, double tolerance, std::vector<char>& keep) {
    // Iterative Douglas-Peucker: the point farthest from the chord a-b stays if it is off by more
    // than the tolerance, and both halves are looked at again.
    std::vector<std::pair<qsizetype, qsizetype>> stack{{a, b}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        if (to <= from + 1) continue;
        const QPointF d = p[to] - p[from];
        const double length = std::hypot(d.x(), d.y());
        double farthest = -1;
        qsizetype at = -1;
        if (length > 0) {
            // The distance is the cross product over the chord's length: the largest cross product
            // marks the farthest point, and only that one is divided.
            double largest = -1;
            for (qsizetype i = from + 1; i < to; ++i) {
                const QPointF v = p[i] - p[from];
                const double cross = std::abs(v.x() * d.y() - v.y() * d.x());
                if (cross > largest) {
                    largest = cross;
                    at = i;
                }
            }
            farthest = largest / length;
        } else {
            for (qsizetype i = from + 1; i < to; ++i) {
                const QPointF v = p[i] - p[from];
                const double off = std::hypot(v.x(), v.y());
                if (off > farthest) {
                    farthest = off;
                    at = i;
                }
            }
        }
        if (farthest > tolerance) {
            keep[static_cast<size_t>(at)] = 1;
            stack.push_back({from, at});
            stack.push_back({at, to});
        }
    }
}

// The polyline without the points that lie (within the tolerance) on the line between their
// neighbours: a smooth curve keeps a few hundred of its 1024 points.
QPolygonF Simplify(const QPolygonF& points, double tolerance) {
    if (points.size() < 3) return points;
    std::vector<char> keep(static_cast<size_t>(points.size()), 0);
    keep.front() = keep.back() = 1;
    KeepFarthest(points, 0, points.size() - 1, tolerance, keep);
    QPolygonF kept;
    kept.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (keep[static_cast<size_t>(i)]) kept << points[i];
    }
    return kept;
}

QPointF UnitNormal(const QPointF& from, const QPointF& to) {
    const QPointF d = to - from;
    // Curve points are screen coordinates: no square here can overflow, so no need for hypot's care.
    const double length = std::sqrt(d.x() * d.x() + d.y() * d.y());
    return length > 0 ? QPointF(-d.y() / length, d.x() / length) : QPointF(0, -1);
}

// The outline of the polyline stroked `width` wide with mitred joins (limited like a bevel at sharp
// bends) and round caps, as one polygon. Filling it with the winding rule covers what the pen
// would; the raster engine fills a polygon several times faster than it strokes a long polyline.
QPolygonF StrokeOutline(const QPolygonF& line, double width) {
    const qsizetype n = line.size();
    const double half = width / 2;
    constexpr int kCapSteps = 8;
    // Left side forwards, the end cap, the right side backwards, the start cap.
    QPolygonF outline(2 * n + 2 * (kCapSteps - 1));
    QPointF* left = outline.data();
    QPointF* right = left + n + (kCapSteps - 1);
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF in = UnitNormal(line[std::max<qsizetype>(0, i - 1)], line[std::max<qsizetype>(1, i)]);
        const QPointF out =
            UnitNormal(line[std::min(n - 2, i)], line[std::min(n - 1, std::max<qsizetype>(1, i + 1))]);
        QPointF mitre = in + out;
        const double length = std::sqrt(mitre.x() * mitre.x() + mitre.y() * mitre.y());
        mitre = length > 1e-9 ? mitre / length : in;
        // Half the width across each segment: the mitre is longer by 1/cos(half the bend).
        const double cosine = mitre.x() * in.x() + mitre.y() * in.y();
        const QPointF offset = mitre * (half / std::max(cosine, 0.5));
        left[i] = line[i] + offset;
        right[n - 1 - i] = line[i] - offset;
    }
    auto cap = [&](QPointF* to, const QPointF& centre, const QPointF& normal) {
        const double start = std::atan2(normal.y(), normal.x());
        for (int k = 1; k < kCapSteps; ++k) {
            const double a = start - M_PI * k / kCapSteps;
            *to++ = centre + QPointF(std::cos(a), std::sin(a)) * half;
        }
    };
    cap(left + n, line[n - 1], UnitNormal(line[n - 2], line[n - 1]));
    cap(right + n, line[0], -UnitNormal(line[0], line[1]));
    return outline;
}

// The parts of the polygon left and right of the vertical line at x (Sutherland-Hodgman), both
// from one pass over it.
void SplitAtX(const QPolygonF& in, double x, QPolygonF* left, QPolygonF* right) {
    const qsizetype n = in.size();
    // Every edge adds at most two points to each side.
    left->resize(2 * n);
    right->resize(2 * n);
    QPointF* l = left->data();
    QPointF* r = right->data();
    const QPointF* p = in.constData();
    qsizetype nl = 0, nr = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& a = p[i];
        const QPointF& b = p[i + 1 < n ? i + 1 : 0];
        const bool aLeft = a.x() <= x, bLeft = b.x() <= x;
        const bool aRight = a.x() >= x, bRight = b.x() >= x;
        if (aLeft) l[nl++] = a;
        if (aRight) r[nr++] = a;
        if (aLeft != bLeft || aRight != bRight) {
            const QPointF cut(x, a.y() + (x - a.x()) / (b.x() - a.x()) * (b.y() - a.y()));
            if (aLeft != bLeft) l[nl++] = cut;
            if (aRight != bRight) r[nr++] = cut;
        }
    }
    left->resize(nl);
    right->resize(nr);
}

bool IsWhole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// Width of the slabs a wide polygon is filled in, in device pixels. Narrower slabs hold fewer
// cells each (a steep part of the curve is long even in a narrow slab); below about 48 the cost of
// each slab's own setup wins. 48 costs the main window's display at 2x a fifth less than 128 did,
// and the wide editor a little less.
constexpr int kSlabDevicePixels = 48;

// Fills the slabs [first + k · slab, first + (k + 1) · slab) for k below `count`, left to right.
// Halving at the middle cut each time clips every point a few times in all, where cutting one slab
// after the other off the rest clipped the rest again for every slab.
void FillSlabs(QPainter& painter, const QPolygonF& polygon, double first, int count, double slab,
               Qt::FillRule rule) {
    if (polygon.size() <= 2) return;
    if (count <= 1) {
        painter.drawPolygon(polygon, rule);
        return;
    }
    const int half = count / 2;
    QPolygonF left, right;
    SplitAtX(polygon, first + half * slab, &left, &right);
    FillSlabs(painter, left, first, half, slab, rule);
    FillSlabs(painter, right, first + half * slab, count - half, slab, rule);
}

// Fills the polygon with the painter's brush. The raster engine's antialiasing rasteriser slows down
// sharply once an outline no longer fits its working memory (it starts over with more), so a wide
// curve is filled in vertical slabs. The cuts lie on device pixel boundaries, where a straight
// vertical edge covers whole pixels, so the slabs meet without a seam; only the rounding of the
// points where the outline is cut moves a pixel's coverage by a unit or two at the cuts.
void FillInSlabs(QPainter& painter, const QPolygonF& polygon, Qt::FillRule rule) {
    const QTransform t = painter.deviceTransform();
    const double scale = t.m11();
    const QRectF bounds = polygon.boundingRect();
    const bool aligned = t.type() <= QTransform::TxScale && scale > 0 && qFuzzyCompare(scale, t.m22()) &&
                         IsWhole(t.dx()) && IsWhole(t.dy());
    const double slab = kSlabDevicePixels / (aligned ? scale : 1.0);
    if (!aligned || bounds.width() <= slab) {
        painter.drawPolygon(polygon, rule);
        return;
    }
    // Cuts at whole device pixels: device x = logical x · scale + dx. The polygon lies right of
    // the first one already.
    const double first = (std::floor(bounds.left() * scale + t.dx()) - t.dx()) / scale;
    const int slabs = static_cast<int>(std::ceil((bounds.right() - first) / slab));
    FillSlabs(painter, polygon, first, slabs, slab, rule);
}

// Draws the polyline as a stroke of `width` in `color`.
void StrokeLine(QPainter& painter, const QPolygonF& line, const QColor& color, double width) {
    if (line.size() < 2 || width <= 0) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    FillInSlabs(painter, StrokeOutline(line, width), Qt::WindingFill);
}

void PaintCurrentBand(QPainter& painter, const QRect& rect, const NvEQSettings& s, const NvEQLayout& l,
                      std::span<const double> current, const NvEqCurvePainter::Style& style) {
    const int n = static_cast<int>(current.size());
    const double y0 = NvEqCurvePainter::ZeroLineY(rect, s, l);
    const double plotBottom = rect.y() + s.tdist + l.plotHeight;
    const double base = rect.y() + s.tdist + s.dbMax * l.pixPerDb;
    QPolygonF curve(n);
    QPointF* c = curve.data();
    for (int i = 0; i < n; ++i) {
        c[i] = QPointF(PointX(rect, s, l, i), std::min(y0 - current[i] * l.pixPerDb, plotBottom));
    }
    curve = Simplify(NvEqCurvePainter::ThinToColumns(curve, y0, DevicePixel(painter)),
                     kSimplifyTolerance * DevicePixel(painter));

    QPolygonF polygon;
    polygon.reserve(curve.size() + 2);
    polygon << QPointF(rect.x() + s.ldist, base) << curve << QPointF(PointX(rect, s, l, n - 1), base);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.colorCurrLine);
    FillInSlabs(painter, polygon, Qt::OddEvenFill);

    StrokeLine(painter, curve, style.colorCurrLine, style.lineWidth);
}

}  // namespace

int NvEqCurvePainter::ZeroLineY(const QRect& rect, const NvEQSettings& s, const NvEQLayout& l) {
    return rect.y() + s.tdist + static_cast<int>(std::trunc(s.dbMax * l.pixPerDb));
}

QPolygonF NvEqCurvePainter::ThinToColumns(const QPolygonF& points, double y0, double column) {
    if (points.size() < 3 || column <= 0.0) return points;
    const qsizetype n = points.size();
    const QPointF* in = points.constData();
    QPolygonF thinned(n);
    QPointF* out = thinned.data();
    qsizetype count = 0;
    out[count++] = in[0];
    const double x0 = in[0].x();
    long long bucket = -1;
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const QPointF& p = in[i];
        const auto b = static_cast<long long>(std::floor((p.x() - x0) / column));
        if (b != bucket) {
            bucket = b;
            out[count++] = p;
        } else if (std::abs(p.y() - y0) > std::abs(out[count - 1].y() - y0)) {
            out[count - 1] = p;
        }
    }
    out[count++] = in[n - 1];
    thinned.resize(count);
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
    QPolygonF line(pointCount);
    QPointF* p = line.data();
    for (int i = 0; i < pointCount; ++i) {
        p[i] = QPointF(PointX(rect, s, l, i), haveTotal ? y0 - total[i] * l.pixPerDb : y0);
    }
    QColor color = style.colorLine;
    color.setAlpha(255);
    StrokeLine(
        painter,
        Simplify(ThinToColumns(line, y0, DevicePixel(painter)), kSimplifyTolerance * DevicePixel(painter)),
        color, 2.0);
    painter.restore();
}

}  // namespace ui
