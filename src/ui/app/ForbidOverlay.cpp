/*
 * Sizes the overlay to the union of the given rectangles. With several rectangles it masks itself
 * to their shape. It paints each rectangle as a rounded box filled with the current dim alpha.
 * SetDim clamps the alpha to 0…255 and repaints.
 */
#include "ui/app/ForbidOverlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace k9 {

CForbidOverlay::CForbidOverlay(const QString& name, const QVector<QRect>& areas, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    QRect bounds;
    // Example: (0,0,10,10) and (20,0,10,10) give bounds (0,0,30,10), and each area is then shifted
    // by minus the bounds' top-left.
    for (const QRect& r : areas) bounds |= r;
    setGeometry(bounds);
    QRegion shape;
    for (const QRect& r : areas) {
        m_areas << r.translated(-bounds.topLeft());
        shape += m_areas.back();
    }
    // A single rectangle already fills the bounds, so only several need a mask; the gap between
    // them lies outside the widget.
    if (areas.size() > 1) setMask(shape);
    // Input stops here: the overlay is a plain widget on top, not transparent for the mouse.
    setAttribute(Qt::WA_NoMousePropagation);
    setCursor(Qt::ForbiddenCursor);
}

void CForbidOverlay::SetDim(int alpha) {
    m_dim = qBound(0, alpha, 255);
    update();
}

void CForbidOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const QRect& r : m_areas) {
        QPainterPath path;
        path.addRoundedRect(QRectF(r), 6, 6);
        p.fillPath(path, QColor(18, 19, 23, m_dim));
    }
}

}  // namespace k9
