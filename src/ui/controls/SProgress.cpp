/*
 * Holds the bar's range, value, orientation and skin names, and draws them through MeterPainter.
 * Every setter returns early on an unchanged value and schedules a repaint otherwise. Range
 * changes pull the value back inside through Clamp. Paint is virtual, so subclasses can draw
 * differently from the same ProgressLook snapshot.
 */
#include "ui/controls/SProgress.h"

#include <QPainter>
#include <algorithm>

namespace ui {

SProgress::SProgress(QWidget* parent) : QWidget(parent) {}

void SProgress::SetRange(int min, int max) {
    if (min == m_min && max == m_max) return;
    m_min = min;
    m_max = max;
    // A new range can move the value, and that change is signalled like one from SetValue.
    // SetRange(0, 50) with value 80 emits valueChanged(50).
    const int clamped = Clamp(m_value);
    if (clamped != m_value) {
        m_value = clamped;
        Q_EMIT valueChanged(m_value);
    }
    update();
}

void SProgress::SetValue(int value) {
    const int clamped = Clamp(value);
    if (clamped == m_value) return;
    m_value = clamped;
    Q_EMIT valueChanged(m_value);
    update();
}

// If min exceeds max, the result is always min: with min 10 and max 5, 7 becomes max(10, min(5,
// 7)) = 10.
int SProgress::Clamp(int value) const { return std::max(m_min, std::min(m_max, value)); }

void SProgress::SetVertical(bool vertical) {
    if (vertical == m_vertical) return;
    m_vertical = vertical;
    // Orientation changes the size hint (200 × 6 horizontal, 16 × 91 vertical), so layouts are
    // told to ask again.
    updateGeometry();
    update();
}

void SProgress::SetShowPercent(int on) {
    if (on == m_showPercent) return;
    m_showPercent = on;
    update();
}

void SProgress::SetBkgndSkin(const QString& skin) {
    if (skin == m_bkgndSkin) return;
    m_bkgndSkin = skin;
    update();
}

void SProgress::SetPosSkin(const QString& skin) {
    if (skin == m_posSkin) return;
    m_posSkin = skin;
    update();
}

QSize SProgress::sizeHint() const { return m_vertical ? QSize(16, 91) : QSize(200, 6); }

void SProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

void SProgress::Paint(QPainter& painter) {
    painter.setPen(palette().color(QPalette::WindowText));
    // The pen comes from the palette's WindowText colour; the rest of the look is passed as one
    // Progress value built from the current fields.
    MeterPainter::PaintProgress(painter, rect(), ProgressLook());
}

MeterPainter::Progress SProgress::ProgressLook() const {
    return MeterPainter::Progress{m_min,       m_max,    m_value, m_vertical, m_showPercent != 0,
                                  m_bkgndSkin, m_posSkin};
}

}  // namespace ui
