#pragma once
// A window's animation timeline: one 10 ms frame timer per top-level window that calls every
// registered handler once per frame, and stops while nobody is registered (an idle window costs
// nothing). The timeline is a child object of the window, so it ends with it.
// UI thread only. Handlers must unregister before they are destroyed.

#include <QObject>
#include <QTimer>
#include <vector>

class QWidget;

namespace ui {

class ITimelineHandler;

class STimeline : public QObject {
    Q_OBJECT

  public:
    static constexpr int kFrameMs = 10;

    // The timeline of `widget`'s top-level window, created on first use; nullptr for a null widget.
    static STimeline* ForWidget(QWidget* widget);

    // Adds a handler (once; a second registration is ignored) and starts the frame timer.
    void RegisterHandler(ITimelineHandler* handler);
    // Removes a handler; the timer stops with the last one. Safe during a frame.
    void UnregisterHandler(ITimelineHandler* handler);
    bool IsRegistered(const ITimelineHandler* handler) const;
    int HandlerCount() const { return static_cast<int>(m_handlers.size()); }
    bool IsRunning() const { return m_timer.isActive(); }

    // Runs one frame now: every handler registered when the frame starts and still registered when
    // its turn comes is called once. The frame timer calls this; tests call it to step frames.
    void RunFrame();

  private:
    explicit STimeline(QObject* window);

    QTimer m_timer;
    std::vector<ITimelineHandler*> m_handlers;
};

}  // namespace ui
