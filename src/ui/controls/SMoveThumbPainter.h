#pragma once
// Draws a round drag handle: an ellipse filling `rect`, shaded from `centerColor` in the middle to a
// lighter rim (each of red, green and blue + 57, wrapping at 256), outlined in `centerColor`.

#include <QColor>
#include <QRectF>

class QPainter;

namespace ui {

class SMoveThumbPainter {
  public:
    static void Paint(QPainter& painter, const QRectF& rect, const QColor& centerColor);
    static QColor RimColor(const QColor& centerColor);
};

}  // namespace ui
