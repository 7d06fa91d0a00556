#include "ui/controls/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace ui {

FramePacer* FramePacer::Install(QWidget* window, int frameMs) {
    auto* pacer = new FramePacer(window, frameMs);
    window->installEventFilter(pacer);
    return pacer;
}

FramePacer::FramePacer(QWidget* window, int frameMs)
    : QObject(window), m_window(window), m_frameMs(std::max(1, frameMs)) {
    m_next.setSingleShot(true);
    m_next.setTimerType(Qt::PreciseTimer);
    connect(&m_next, &QTimer::timeout, this, &FramePacer::Release);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_releasing)
        return QObject::eventFilter(watched, event);
    if (m_next.isActive()) return true;  // already held back: the released repaint covers it
    const int frame = FrameMs();
    if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < frame) {
        ++m_deferred;
        m_next.start(int(frame - m_sinceRepaint.elapsed()));
        return true;
    }
    m_sinceRepaint.start();
    return false;
}

// A held-back request is swallowed, and the window does not ask again while one is outstanding:
// the release hands it the request it is waiting for.
void FramePacer::Release() {
    if (!m_window) return;
    m_sinceRepaint.start();
    m_releasing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_releasing = false;
}

}  // namespace ui
