/*
 * Draws the filled part from selectPos, clamped into the range, to the value, and shows the value
 * tip after the wheel and key steps that NvSlider handles.
 */
#include "ui/controls/NvSlider2.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>

namespace ui {

NvSlider2::NvSlider2(QWidget* parent) : NvSlider(parent) {}

void NvSlider2::setSelectPos(int value) {
    if (m_selectPos == value) return;
    m_selectPos = value;
    update();
}

QRect NvSlider2::PosRect() const {
    return FilledBetween(std::clamp(m_selectPos, minimum(), maximum()), value());
}

// Compares against the same clamped point that PosRect uses, so with a range of 0–100 and a
// selectPos of 150 the filled part hides when the value is 100.
bool NvSlider2::ShowsPos() const { return value() != std::clamp(m_selectPos, minimum(), maximum()); }

void NvSlider2::wheelEvent(QWheelEvent* event) {
    NvSlider::wheelEvent(event);
    if (event->isAccepted()) ShowValueTip();
}

void NvSlider2::keyPressEvent(QKeyEvent* event) {
    const int before = value();
    NvSlider::keyPressEvent(event);
    // The value is checked as well, so a key that moved the value shows the tip even if the event
    // was left unaccepted.
    if (event->isAccepted() || value() != before) ShowValueTip();
}

}  // namespace ui
