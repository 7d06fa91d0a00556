/*
 * Arming sets the value to 0 and joins the window's timeline; each frame counts down and, while
 * the drawn level is above 0, sets the value to 0 again and repaints so Paint's fall-off lowers it
 * by one step. The meter leaves the timeline once it shows 0, and the destructor leaves it too.
 */
#include "ui/controls/NvProgressEX1.h"

#include "ui/controls/STimeline.h"

namespace ui {

NvProgressEX1::NvProgressEX1(QWidget* parent) : NvProgressEX(parent) {}

NvProgressEX1::~NvProgressEX1() { LeaveTimeline(); }

void NvProgressEX1::ArmFallOff() {
    SetValue(0);
    m_countdown = kFallOffFrames;
    STimeline* timeline = STimeline::ForWidget(this);
    // When the window's timeline differs from the one joined before, the old one is left first so
    // it keeps no handler for this meter.
    if (m_timeline && m_timeline != timeline) LeaveTimeline();
    m_timeline = timeline;
    m_timeline->RegisterHandler(this);
}

bool NvProgressEX1::IsOnTimeline() const { return m_timeline && m_timeline->IsRegistered(this); }

void NvProgressEX1::OnNextFrame() {
    if (m_countdown < 0) return;  // stays below 0 until armed again
    --m_countdown;
    if (m_countdown < 0) return;
    if (DisplayedValue() == 0) {
        LeaveTimeline();
        return;
    }
    // Restarting at 0 keeps the meter sinking for as long as it takes: armed at 50, frames run 49
    // down to 0, then start at 50 again.
    if (m_countdown == 0) m_countdown = kFallOffFrames;
    SetValue(0);
    update();  // also when the value was 0 already but the last repaint showed more
}

void NvProgressEX1::LeaveTimeline() {
    if (m_timeline) m_timeline->UnregisterHandler(this);
    m_timeline = nullptr;
}

}  // namespace ui
