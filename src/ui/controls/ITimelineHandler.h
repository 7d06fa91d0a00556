#pragma once
// Something that wants a call on every animation frame of its window's timeline (STimeline).

namespace ui {

class ITimelineHandler {
  public:
    virtual ~ITimelineHandler() = default;
    // One animation frame. May unregister itself (or others) from the timeline while called.
    virtual void OnNextFrame() = 0;
};

}  // namespace ui
