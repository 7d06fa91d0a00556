#include "ui/controls/KnobPainter.h"

#include <QPainter>
#include <algorithm>

namespace ui {

namespace {

void PaintArc(QPainter& p, const KnobLook& look, double sweep) {
    if (look.fgRadius <= 0) return;
    const int r = look.fgRadius;
    const QRectF circle(look.centre.x() - r, look.centre.y() - r, 2.0 * r, 2.0 * r);
    p.setBrush(look.colorCircle);
    // Only a sector with some sweep gets an outline; a zero sweep fills nothing.
    p.setPen(sweep > 0 ? QPen(look.colorCircle, 1) : QPen(Qt::NoPen));
    // Qt counts angles counter-clockwise in 1/16 degree; this control counts clockwise.
    p.drawPie(circle, qRound(-look.startAngle * 16), qRound(-sweep * 16));
}

void PaintPointer(QPainter& p, const KnobLook& look, double sweep) {
    QSize size = look.pointer->Size();
    if (look.pointerSize.width() > 0 && look.pointerSize.height() > 0) size = look.pointerSize;
    const QRect dest = QRect(look.centre, size).translated(look.pointerOffset);
    // An upright image points down at 0°; a wide one is turned a further quarter.
    const double angle =
        size.width() <= size.height() ? sweep + look.includedAngle / 2 : sweep + 90 + look.includedAngle / 2;
    p.save();
    p.translate(look.centre);
    p.rotate(angle);
    p.translate(-look.centre);
    p.setOpacity(1.0);
    look.pointer->Draw(p, dest);
    p.restore();
}

}  // namespace

void KnobPainter::Paint(QPainter& painter, const KnobLook& look) {
    const double sweep = std::clamp(look.sweep, 0.0, 360.0 - look.includedAngle);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (look.paintArc) PaintArc(painter, look, sweep);
    if (look.background) look.background->Draw(painter, look.client, look.state);
    if (look.dot) {
        const QSize s = look.dot->Size();
        look.dot->Draw(painter, QRect(look.dotPos - QPoint(s.width() / 2, s.height() / 2), s), look.state);
    }
    if (look.pointer) PaintPointer(painter, look, sweep);
    painter.restore();
}

}  // namespace ui
