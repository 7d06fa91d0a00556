/*
 * A push button that paints a chevron near its right edge, pointing up while a drop-down widget is
 * set and down otherwise. SetDropDown watches that widget's destruction. When it is destroyed, the
 * button clears it, repaints, and posts a mouse move at the cursor to the widget beneath.
 */
#include "ui/controls/NvComboBtn.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ui {

NvComboBtn::NvComboBtn(QWidget* parent) : QPushButton(parent) {}

// The old drop-down's destroyed link is cut first; otherwise its later destruction would clear the
// newer one.
void NvComboBtn::SetDropDown(QWidget* dropDown) {
    if (m_dropDown) disconnect(m_dropDown, &QObject::destroyed, this, nullptr);
    m_dropDown = dropDown;
    update();
    if (dropDown) connect(dropDown, &QObject::destroyed, this, [this] { OnDropDownDestroyed(); });
}

void NvComboBtn::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(width() - 14.0, height() / 2.0);
    // With a drop-down the middle point sits above the ends, so the chevron points up.
    const qreal dy = m_dropDown ? -1.5 : 1.5;
    QPainterPath chevron;
    chevron.moveTo(c + QPointF(-4, -dy));
    chevron.lineTo(c + QPointF(0, dy));
    chevron.lineTo(c + QPointF(4, -dy));
    p.setPen(QPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText),
                  1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevron);
}

void NvComboBtn::OnDropDownDestroyed() {
    m_dropDown = nullptr;
    update();
    QWidget* host = window();
    const QPoint global = QCursor::pos();
    const QPoint local = host->mapFromGlobal(global);
    // Over no child, the move goes to the window itself.
    QWidget* target = host->childAt(local);
    if (!target) target = host;
    // Posted, so the refresh happens after the drop-down has gone from the screen.
    QApplication::postEvent(target, new QMouseEvent(QEvent::MouseMove, target->mapFromGlobal(global), global,
                                                    Qt::NoButton, Qt::NoButton, Qt::NoModifier));
}

}  // namespace ui
