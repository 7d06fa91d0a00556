#pragma once
// The device source of `--simulate`: "finds" the simulated card while it is plugged and hands out
// transports that forward to it, so the builder can delete and recreate transports while the card
// keeps its state. UI thread only (the transports themselves follow ICommunicateDevice's rules).

#include <memory>

#include "core/device/IDeviceSource.h"

namespace k9 {

class CardSimulator;

class CardSimulatorSource : public IDeviceSource {
  public:
    // Shares the simulator with whoever else drives it (tests, the `--simulate` programs).
    explicit CardSimulatorSource(std::shared_ptr<CardSimulator> simulator);

    int EnumDevices(QStringList* paths, uint16_t vendorId, uint16_t productId) override;
    // For the simulator's path: a transport forwarding to it; for any other path: one that never
    // opens.
    std::unique_ptr<ICommunicateDevice> CreateDevice(const QString& path) override;

    CardSimulator* Simulator() const { return m_simulator.get(); }

  private:
    std::shared_ptr<CardSimulator> m_simulator;
};

}  // namespace k9
