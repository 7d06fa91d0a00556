/*
 * Gives each top-level window one shared frame timer that calls the registered animation handlers
 * every kFrameMs. ForWidget finds the timeline by its object name among the window's direct
 * children, and creates it when it is absent. RegisterHandler starts the timer and
 * UnregisterHandler stops it when the list empties. RunFrame iterates over a snapshot of the list,
 * so handlers may register or unregister while a frame runs.
 */
#include "ui/controls/STimeline.h"

#include <QWidget>
#include <algorithm>

#include "ui/controls/ITimelineHandler.h"

namespace ui {

namespace {
constexpr const char* kTimelineObjectName = "k9_window_timeline";
}  // namespace

STimeline::STimeline(QObject* window) : QObject(window) {
    // ForWidget finds the existing instance by this name.
    setObjectName(QString::fromLatin1(kTimelineObjectName));
    m_timer.setInterval(kFrameMs);
    // Qt's default coarse timers may be off by several percent, which would make 10 ms frames
    // uneven.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &STimeline::RunFrame);
}

STimeline* STimeline::ForWidget(QWidget* widget) {
    if (!widget) return nullptr;
    QWidget* window = widget->window();
    auto* timeline =
        window->findChild<STimeline*>(QString::fromLatin1(kTimelineObjectName), Qt::FindDirectChildrenOnly);
    return timeline ? timeline : new STimeline(window);
}

void STimeline::RegisterHandler(ITimelineHandler* handler) {
    if (!handler || IsRegistered(handler)) return;
    m_handlers.push_back(handler);
    if (!m_timer.isActive()) m_timer.start();
}

void STimeline::UnregisterHandler(ITimelineHandler* handler) {
    // Removing a handler that is not in the list changes nothing, although the timer still stops
    // if the list is empty.
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
    if (m_handlers.empty()) m_timer.stop();
}

bool STimeline::IsRegistered(const ITimelineHandler* handler) const {
    return std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end();
}

void STimeline::RunFrame() {
    // Copying the list keeps the iteration valid when a handler registers or removes handlers from
    // inside OnNextFrame. A handler added during the frame is first called on the next one.
    const std::vector<ITimelineHandler*> frame = m_handlers;
    for (ITimelineHandler* handler : frame) {
        if (IsRegistered(handler)) handler->OnNextFrame();
    }
}

}  // namespace ui
