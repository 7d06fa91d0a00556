#include "ui/controls/NvComboBtn.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

namespace ui {

NvComboBtn::NvComboBtn(QWidget* parent) : QPushButton(parent) {}

void NvComboBtn::SetDropDown(QWidget* dropDown) {
    if (m_dropDown) disconnect(m_dropDown, &QObject::destroyed, this, nullptr);
    m_dropDown = dropDown;
    if (dropDown) connect(dropDown, &QObject::destroyed, this, [this] { OnDropDownDestroyed(); });
}

void NvComboBtn::OnDropDownDestroyed() {
    m_dropDown = nullptr;
    QWidget* host = window();
    const QPoint global = QCursor::pos();
    const QPoint local = host->mapFromGlobal(global);
    QWidget* target = host->childAt(local);
    if (!target) target = host;
    // Posted, so the refresh happens after the drop-down has gone from the screen.
    QApplication::postEvent(target, new QMouseEvent(QEvent::MouseMove, target->mapFromGlobal(global), global,
                                                    Qt::NoButton, Qt::NoButton, Qt::NoModifier));
}

}  // namespace ui
