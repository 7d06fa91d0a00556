#pragma once
// NvVuGroup ("nvvugroup"): a container that feeds its NvVumeter children from a level source on its
// window's timeline. While registered (Start), every frame takes 10 off a countdown; when it runs
// out the group asks the source: an active source fills one level per meter (the first n meters get
// them) and the next poll follows 100 later; without an active source all meters drop to 0 and the
// next poll follows 2000 later. On destruction the meters are set to 0 and the group leaves the
// timeline. The meters are the direct NvVumeter children, collected in child order when the group is
// first polished (or by CollectMeters).
// UI thread only; the source is called on the UI thread. The lock guards the level buffer and the
// source pointer.

#include <QMutex>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "ui/controls/ITimelineHandler.h"

namespace ui {

class NvVumeter;
class STimeline;

class NvVuGroup : public QWidget, public ITimelineHandler {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvvugroup")

  public:
    // Where the levels come from. The group does not own it; detach it (SetLevelSource(nullptr))
    // before it goes away.
    class ILevelSource {
      public:
        virtual ~ILevelSource() = default;
        virtual bool IsActive() const = 0;
        // Writes up to `count` levels into `levels`; returns how many it wrote.
        virtual int FillLevels(int* levels, int count) = 0;
    };

    static constexpr int kCountdownStep = 10;
    static constexpr int kActivePollDelay = 100;
    static constexpr int kIdlePollDelay = 2000;

    explicit NvVuGroup(QWidget* parent = nullptr);
    ~NvVuGroup() override;

    // Collects the direct NvVumeter children in child order (replacing any earlier list).
    void CollectMeters();
    int MeterCount() const { return static_cast<int>(m_meters.size()); }
    NvVumeter* Meter(int index) const;

    void SetLevelSource(ILevelSource* source);

    // Joins / leaves the window's timeline.
    void Start();
    void Stop();
    bool IsOnTimeline() const;
    int Countdown() const { return m_countdown; }

    void OnNextFrame() override;

  protected:
    bool event(QEvent* event) override;

  private:
    void SetAllMeters(int value);

    std::vector<QPointer<NvVumeter>> m_meters;
    bool m_collected = false;
    std::vector<int> m_levels;
    int m_countdown = 0;
    mutable QMutex m_lock;
    ILevelSource* m_source = nullptr;
    QPointer<STimeline> m_timeline;
};

}  // namespace ui
