/*
 * Builds the common slider state on QAbstractSlider: range 0 to 100, horizontal,
 * keyboard-focusable, plus skin and layout fields. Value changes go through the base class's
 * clamping setValue, and sliderChange repaints after each one. The key and wheel helpers step the
 * value and then emit EventSliderPos.
 */
#include "ui/controls/SSliderBar.h"

#include <QEvent>

namespace ui {

SSliderBar::SSliderBar(QWidget* parent) : QAbstractSlider(parent) {
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::StrongFocus);
    setRange(0, 100);
}

void SSliderBar::setVertical(bool vertical) {
    setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    // Orientation decides the shape a layout should give the slider, so the size hint is asked for
    // again.
    updateGeometry();
}

void SSliderBar::setThumbInRail(bool inRail) {
    if (m_thumbInRail == inRail) return;
    m_thumbInRail = inRail;
    update();
}

void SSliderBar::setBkgndSkin(const QString& skin) {
    if (m_bkgndSkin == skin) return;
    m_bkgndSkin = skin;
    updateGeometry();
    update();
}

void SSliderBar::setPosSkin(const QString& skin) {
    if (m_posSkin == skin) return;
    m_posSkin = skin;
    update();
}

void SSliderBar::setThumbSkin(const QString& skin) {
    if (m_thumbSkin == skin) return;
    m_thumbSkin = skin;
    updateGeometry();
    update();
}

void SSliderBar::FireSliderPos() { Q_EMIT EventSliderPos(value()); }

bool SSliderBar::HandleSliderKey(int key) {
    // The page is a fifth of the range in integer division: 0 to 100 steps 20 and 0 to 4 steps 0.
    const int page = (maximum() - minimum()) / 5;
    switch (key) {
        case Qt::Key_PageUp:
            setValue(value() + page);
            break;
        case Qt::Key_PageDown:
            setValue(value() - page);
            break;
        // End goes to the minimum and Home to the maximum.
        case Qt::Key_End:
            setValue(minimum());
            break;
        case Qt::Key_Home:
            setValue(maximum());
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            setValue(value() - 1);
            break;
        case Qt::Key_Up:
        case Qt::Key_Right:
            setValue(value() + 1);
            break;
        default:
            return false;
    }
    // Emitted for every handled key, even when the clamped value did not change (Up at the maximum
    // still fires).
    FireSliderPos();
    return true;
}

bool SSliderBar::HandleSliderWheel(int delta) {
    if (delta == 0) return false;
    // The step is one unit whatever the delta's size, so a 120 and a 15 delta move the slider
    // alike.
    setValue(delta < 0 ? value() - 1 : value() + 1);
    FireSliderPos();
    return true;
}

void SSliderBar::changeEvent(QEvent* event) {
    // Repaints on enable or disable, since the look depends on the enabled state.
    if (event->type() == QEvent::EnabledChange) update();
    QAbstractSlider::changeEvent(event);
}

// QAbstractSlider reports range, orientation, step and value changes here, so each one repaints
// the slider.
void SSliderBar::sliderChange(SliderChange change) {
    QAbstractSlider::sliderChange(change);
    update();
}

}  // namespace ui
