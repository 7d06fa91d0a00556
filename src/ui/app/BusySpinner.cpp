/*
 * Draws a busy spinner as a grey ring with a teal 100-degree arc. A 40 ms timer advances the arc
 * 24 degrees per tick, so one full turn takes 15 ticks (600 ms). The timer runs only between the
 * show and hide events.
 */
#include "ui/app/BusySpinner.h"

#include <QPainter>

namespace k9 {

CBusySpinner::CBusySpinner(QWidget* parent) : QWidget(parent) {
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 24) % 360;
        update();
    });
}

void CBusySpinner::showEvent(QShowEvent*) { m_timer.start(); }
void CBusySpinner::hideEvent(QHideEvent*) { m_timer.stop(); }

void CBusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 4;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(QColor(0x3a, 0x3b, 0x42), 2.5));
    p.drawEllipse(r);
    p.setPen(QPen(QColor(0x21, 0xb8, 0xbc), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree and positive means counter-clockwise, so negating
    // the angle makes the arc turn clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

}  // namespace k9
