/*
 * Helpers that build Qt mouse, wheel and key events and deliver them at once with
 * QApplication::sendEvent, so a test sees the widget react before the call returns; Press, Move
 * and Release are shorthands for Mouse with the left button.
 */
#pragma once
// Sends mouse, wheel and key events straight to a widget (no window system needed).

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace ctl_test {

// The pressed button goes in both fields on a press; a release reports that button with an empty
// held set; a move reports no button but keeps the button in the held set, so a Press, Move,
// Release sequence reads as a left-button drag.
inline void Mouse(QWidget* w, QEvent::Type type, QPoint pt, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The global position is derived with mapToGlobal from the widget-local point, so the two stay
    // consistent wherever the widget sits.
    QMouseEvent e(type, QPointF(pt), QPointF(w->mapToGlobal(pt)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void Press(QWidget* w, QPoint pt) { Mouse(w, QEvent::MouseButtonPress, pt); }
inline void Move(QWidget* w, QPoint pt) { Mouse(w, QEvent::MouseMove, pt); }
inline void Release(QWidget* w, QPoint pt) { Mouse(w, QEvent::MouseButtonRelease, pt); }

inline void Wheel(QWidget* w, int delta) {
    // The event lands at the widget's centre, e.g. (100, 50) for a 200 by 100 widget.
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    // Only the vertical angle delta is set, from `delta`; the pixel delta is empty and there is no
    // scroll phase.
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Only a key press is sent, with no release and no text.
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

}  // namespace ctl_test
