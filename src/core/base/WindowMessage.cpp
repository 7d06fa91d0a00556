/*
 * Registers one QEvent type for every window-message event and wraps (message, wParam, lParam) in
 * it. The event is either queued for the receiver's thread or delivered at once.
 */
#include "core/base/WindowMessage.h"

#include <QCoreApplication>

namespace k9 {

QEvent::Type WindowMessageEvent::Type() {
    // A function-local static: registered once, even with several threads calling, so every event
    // shares the same type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (!receiver) return;
    QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
}

bool SendWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (!receiver) return false;
    WindowMessageEvent event(message, wParam, lParam);
    return QCoreApplication::sendEvent(receiver, &event);
}

}  // namespace k9
