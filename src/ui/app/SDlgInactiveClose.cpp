/*
 * Implements a frameless popup that paints itself and closes when it loses activation with the
 * cursor outside its frame, or when btn_close is clicked. After closing, Qt deletes it because
 * WA_DeleteOnClose is set. HookButtons connects only the buttons that exist when it is called.
 */
#include "ui/app/SDlgInactiveClose.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCursor>
#include <QTimer>

#include "ui/app/DialogFrame.h"

namespace k9 {

SDlgInactiveClose::SDlgInactiveClose(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
}

void SDlgInactiveClose::HookButtons(ClickHandler handler) {
    m_handler = std::move(handler);
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        connect(b, &QAbstractButton::clicked, this, [this, b] {
            // A handler that returns true takes the click, so even btn_close then leaves the popup
            // open.
            if (m_handler && m_handler(b)) return;
            if (b->objectName() == QLatin1String("btn_close")) close();
        });
    }
}

bool SDlgInactiveClose::ShouldCloseOnDeactivate(const QPoint& cursorGlobal) const {
    return !frameGeometry().contains(cursorGlobal);
}

bool SDlgInactiveClose::event(QEvent* e) {
    // frameGeometry includes the window frame, so a cursor resting on the border counts as inside
    // and keeps the popup open.
    if (e->type() == QEvent::WindowDeactivate && ShouldCloseOnDeactivate(QCursor::pos())) {
        // Posted, like the system's WM_CLOSE, so the activation change finishes first.
        QTimer::singleShot(0, this, &QWidget::close);
    }
    return QWidget::event(e);
}

void SDlgInactiveClose::closeEvent(QCloseEvent* e) {
    hide();
    e->accept();  // WA_DeleteOnClose deletes it
}

void SDlgInactiveClose::paintEvent(QPaintEvent*) {
    PaintDialogFrame(this);
}

}  // namespace k9
