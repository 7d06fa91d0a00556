#include "ui/controls/SMoveThumbPainter.h"

#include <QPainter>
#include <QRadialGradient>

namespace ui {

QColor SMoveThumbPainter::RimColor(const QColor& c) {
    return QColor((c.red() + 57) % 256, (c.green() + 57) % 256, (c.blue() + 57) % 256, c.alpha());
}

void SMoveThumbPainter::Paint(QPainter& painter, const QRectF& rect, const QColor& centerColor) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The gradient follows the ellipse's bounding box, so non-square handles shade evenly too.
    QRadialGradient gradient(QPointF(0.5, 0.5), 0.5);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0.0, centerColor);
    gradient.setColorAt(1.0, RimColor(centerColor));
    painter.setBrush(gradient);
    painter.setPen(QPen(centerColor, 1.0));
    // Inset by half the pen so the outline stays inside the handle's rectangle.
    painter.drawEllipse(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

}  // namespace ui
