#pragma once
// NvProgressEX1 ("nvprogressex1"): the main window's input level meter. Like NvProgressEX, but a value
// of 0 falls off too, and once armed it keeps sinking on its window's timeline until it shows 0:
// every frame sets the value to 0 and redraws, so each repaint lowers it by one step; then it leaves
// the timeline by itself. UI thread only.

#include <QPointer>

#include "ui/controls/ITimelineHandler.h"
#include "ui/controls/NvProgressEX.h"

namespace ui {

class STimeline;

class NvProgressEX1 : public NvProgressEX, public ITimelineHandler {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvprogressex1")

  public:
    static constexpr int kFallOffFrames = 50;

    explicit NvProgressEX1(QWidget* parent = nullptr);
    ~NvProgressEX1() override;

    // Sets the value to 0, the countdown to kFallOffFrames and joins the window's timeline.
    void ArmFallOff();
    bool IsOnTimeline() const;
    int Countdown() const { return m_countdown; }

    void OnNextFrame() override;

  protected:
    bool FallsFromZero() const override { return true; }

  private:
    void LeaveTimeline();

    int m_countdown = 0;
    QPointer<STimeline> m_timeline;  // the timeline joined by ArmFallOff, until the meter leaves it
};

}  // namespace ui
