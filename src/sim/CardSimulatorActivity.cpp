#include "sim/CardSimulatorActivity.h"

#include <algorithm>
#include <cmath>

#include "core/model/ParamTable.h"
#include "sim/CardSimulator.h"

namespace k9 {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

CardSimulatorActivity::CardSimulatorActivity(std::shared_ptr<CardSimulator> card, QObject* parent)
    : QObject(parent), m_card(std::move(card)) {
    m_clock.start();
    // The signal is read at each report on the card's side: no timer here wakes ten times a second
    // just to keep it fresh.
    m_card->SetLevelSource([clock = m_clock] { return LevelsAt(clock.elapsed()); });
    m_card->SetLevelReportInterval(kLevelIntervalMs);
    m_knobTimer.setInterval(kKnobIntervalMs);
    connect(&m_knobTimer, &QTimer::timeout, this, [this] { NudgeKnob(); });
    m_knobTimer.start();
}

CardSimulatorActivity::~CardSimulatorActivity() {
    m_card->SetLevelReportInterval(0);
    m_card->SetLevelSource(nullptr);
    m_card->SetLevels(0, 0);
}

std::pair<uint8_t, uint8_t> CardSimulatorActivity::LevelsAt(qint64 ms) {
    const double t = static_cast<double>(ms) / 1000.0;
    // A voice: phrases of about two seconds whose loudness itself swells over seven.
    const double phrase = 0.5 + 0.5 * std::sin(kTwoPi * t / 2.3);
    const double swell = 0.6 + 0.4 * std::sin(kTwoPi * t / 7.0);
    // A backing track: steadier, with a beat of a bit under a second.
    const double beat = 0.5 + 0.5 * std::sin(kTwoPi * t / 0.85 + 1.0);
    auto level = [](double x) { return static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 9L)); };
    return {level(1.0 + 8.0 * phrase * swell), level(3.0 + 3.0 * beat)};
}

void CardSimulatorActivity::NudgeKnob() {
    // A turn of the card's own knob, as a hand would: one step, and one step back next time
    // unless the host has set the volume meanwhile.
    const int value = m_card->GetParam(kKnobParam);
    if (m_knobRest >= 0) {
        if (value == m_knobNudged) m_card->TurnKnob(kKnobParam, m_knobRest);
        m_knobRest = -1;
        return;
    }
    const ParamDef& def = ParamTable()[kKnobParam];
    if (value < def.minRaw || value > def.maxRaw) return;
    m_knobRest = value;
    m_knobNudged = value < def.maxRaw ? value + 1 : value - 1;
    m_card->TurnKnob(kKnobParam, m_knobNudged);
}

}  // namespace k9
