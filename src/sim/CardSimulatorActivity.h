#pragma once
// CardSimulatorActivity: someone at the simulated card, for `--simulate` runs a person watches.
// While it lives, the card sends level reports ten times a second from a gentle signal (a voice
// and a backing track that swell and fade), so the level meters move, and every few seconds the
// card's own microphone volume knob is nudged one step and back, so the window's knob can be seen
// following the card. Without it the simulator stays silent, as the tests need it.
//
// UI thread only (it runs on timers of the thread that creates it); the simulator itself may be
// shared with other threads.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <utility>

namespace k9 {

class CardSimulator;

class CardSimulatorActivity : public QObject {
  public:
    static constexpr int kLevelIntervalMs = 100;
    static constexpr int kKnobIntervalMs = 3000;
    static constexpr int kKnobParam = 0;  // the microphone volume, 0…9

    explicit CardSimulatorActivity(std::shared_ptr<CardSimulator> card, QObject* parent = nullptr);
    // Stops the reports and leaves the card's knob where the host last put it.
    ~CardSimulatorActivity() override;

    // How often the knob is nudged (tests shorten it).
    void SetKnobIntervalMs(int ms) { m_knobTimer.setInterval(ms); }

    // The two level bytes (0…9) the signal has after `ms` milliseconds.
    static std::pair<uint8_t, uint8_t> LevelsAt(qint64 ms);

  private:
    void NudgeKnob();

    std::shared_ptr<CardSimulator> m_card;
    QElapsedTimer m_clock;
    QTimer m_knobTimer;
    int m_knobRest = -1;    // the value the nudged knob returns to; -1 while it is at rest
    int m_knobNudged = -1;  // the value it was nudged to
};

}  // namespace k9
