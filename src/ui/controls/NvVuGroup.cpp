/*
 * Drives a group of NvVumeter children from a level source. CollectMeters builds the meter list
 * and the level buffer together, and Start joins the window's timeline. Each OnNextFrame counts
 * down, then either copies the source's levels to the meters or sets every meter to zero.
 */
#include "ui/controls/NvVuGroup.h"

#include <QEvent>
#include <algorithm>

#include "ui/controls/NvVumeter.h"
#include "ui/controls/STimeline.h"

namespace ui {

NvVuGroup::NvVuGroup(QWidget* parent) : QWidget(parent) {}

// The QPointer check in SetAllMeters skips any meter that is already gone.
NvVuGroup::~NvVuGroup() {
    SetAllMeters(0);
    Stop();
}

void NvVuGroup::CollectMeters() {
    m_collected = true;
    m_meters.clear();
    for (QObject* child : children()) {
        if (auto* meter = qobject_cast<NvVumeter*>(child)) m_meters.emplace_back(meter);
    }
    QMutexLocker lock(&m_lock);
    // The buffer gets one slot per meter, so FillLevels is never offered more room than there are
    // meters.
    m_levels.assign(m_meters.size(), 0);
}

NvVumeter* NvVuGroup::Meter(int index) const {
    if (index < 0 || index >= MeterCount()) return nullptr;
    return m_meters[static_cast<size_t>(index)];
}

void NvVuGroup::SetLevelSource(ILevelSource* source) {
    QMutexLocker lock(&m_lock);
    m_source = source;
}

void NvVuGroup::Start() {
    if (!m_collected) CollectMeters();
    m_timeline = STimeline::ForWidget(this);
    m_timeline->RegisterHandler(this);
}

void NvVuGroup::Stop() {
    if (m_timeline) m_timeline->UnregisterHandler(this);
    m_timeline = nullptr;
}

bool NvVuGroup::IsOnTimeline() const { return m_timeline && m_timeline->IsRegistered(this); }

void NvVuGroup::OnNextFrame() {
    m_countdown -= kCountdownStep;
    if (m_countdown > 0) return;
    // The levels are copied out under the lock and set outside it: a meter's valueChanged may lead
    // back into this group (SetLevelSource) and must not find the lock held.
    std::vector<int> levels;
    bool active = false;
    {
        QMutexLocker lock(&m_lock);
        if (m_source && m_source->IsActive()) {
            active = true;
            const int filled =
                std::clamp(m_source->FillLevels(m_levels.data(), MeterCount()), 0, MeterCount());
            levels.assign(m_levels.begin(), m_levels.begin() + filled);
        }
    }
    if (!active) {
        SetAllMeters(0);
        m_countdown = kIdlePollDelay;
        return;
    }
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (NvVumeter* meter = Meter(static_cast<int>(i))) meter->SetValue(levels[i]);
    }
    m_countdown = kActivePollDelay;
}

bool NvVuGroup::event(QEvent* event) {
    if (event->type() == QEvent::Polish && !m_collected) CollectMeters();
    return QWidget::event(event);
}

void NvVuGroup::SetAllMeters(int value) {
    for (const QPointer<NvVumeter>& meter : m_meters) {
        if (meter) meter->SetValue(value);
    }
}

}  // namespace ui
