/*
 * Turns Enter, Up, Down and wheel input into value-step signals for an owner. The cue color is
 * kept in the palette's placeholder role, and a named skin is painted over the edit while it has
 * the focus.
 */
#include "ui/controls/SEdit2.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include "ui/controls/Skin.h"

namespace ui {

SEdit2::SEdit2(QWidget* parent) : QLineEdit(parent) {}

QColor SEdit2::cueColor() const { return palette().color(QPalette::PlaceholderText); }

void SEdit2::setCueColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, color);
    setPalette(pal);
}

void SEdit2::setFocusSkin(const QString& skin) {
    if (m_focusSkin == skin) return;
    m_focusSkin = skin;
    update();
}

void SEdit2::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    switch (event->key()) {
        // A single-line edit never takes Enter as text, so Enter always asks for step 0.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT EventEditValueChanging(0);
            break;
        case Qt::Key_Up:
            Q_EMIT EventEditValueChanging(1);
            break;
        case Qt::Key_Down:
            Q_EMIT EventEditValueChanging(-1);
            break;
        default:
            break;
    }
}

void SEdit2::wheelEvent(QWheelEvent* event) {
    // Vertical wheel movement takes precedence, and a purely horizontal wheel uses x. A zero delta
    // is ignored so the event can go on to the parent.
    const QPoint d = event->angleDelta();
    const int delta = d.y() != 0 ? d.y() : d.x();
    if (delta == 0) return event->ignore();
    Q_EMIT EventEditValueChanging(delta > 0 ? 1 : -1);
    event->accept();
}

void SEdit2::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    // Selecting all after the base handler replaces the single word that a double click would
    // otherwise select.
    selectAll();
}

void SEdit2::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!hasFocus()) return;
    // When Skin::Find returns null, only the normal edit is drawn.
    if (const Skin* s = Skin::Find(m_focusSkin)) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        s->Draw(p, rect());
    }
}

}  // namespace ui
