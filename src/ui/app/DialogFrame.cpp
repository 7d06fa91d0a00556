/*
 * Paints a dialog's whole background as a filled rounded rectangle with an 8-pixel radius and a
 * thin border.
 */
#include "ui/app/DialogFrame.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace k9 {

void PaintDialogFrame(QWidget* dialog) {
    QPainter p(dialog);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the one-pixel pen inside the widget's rectangle.
    path.addRoundedRect(QRectF(dialog->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, QColor(0x26, 0x27, 0x2d));
    p.setPen(QColor(0x3a, 0x3b, 0x42));
    p.drawPath(path);
}

}  // namespace k9
