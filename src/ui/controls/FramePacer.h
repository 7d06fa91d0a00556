#pragma once
// Paces a window's repaints to a frame rate.
//
// Every update() of a widget in a window asks that window for one repaint of all that is dirty;
// without pacing, a knob dragged by a 1000 Hz mouse repaints its window a thousand times a second
// although the screen shows sixty of them. Installed on a top-level window, the pacer lets a repaint
// through at once when the previous one is at least a frame old, and otherwise holds it back to
// the start of the next frame, when everything that became dirty meanwhile is painted together.
// A single change after a quiet spell is therefore painted without delay. Exposure is not paced;
// repaint() is, since Qt asks the window with the same request (it then waits at most a frame).
// UI-thread only.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace ui {

class FramePacer : public QObject {
    Q_OBJECT
  public:
    // Paces `window` (a top-level widget) to frames of `frameMs` (at least 1) for as long as both
    // live; owned by the window.
    static FramePacer* Install(QWidget* window, int frameMs);

    int FrameMs() const { return m_frameMs; }
    // Repaints held back so far (for diagnostics and tests).
    int Deferred() const { return m_deferred; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    FramePacer(QWidget* window, int frameMs);
    void Release();

    QPointer<QWidget> m_window;
    QElapsedTimer m_sinceRepaint;
    QTimer m_next;
    int m_frameMs = 1;
    bool m_releasing = false;
    int m_deferred = 0;
};

}  // namespace ui
