/*
 * Lets the `--simulate` build find and talk to one shared CardSimulator through the usual
 * device-source interface. EnumDevices reports the simulator's path only while the card is plugged
 * and the vendor and product ids parsed from that path match the ones asked for. CreateDevice
 * hands out a CardSimulatorLink per call, and each link forwards every call to the same simulator.
 * A link opens only for the simulator's own path, and it closes the simulator only if it was the
 * one that opened it, so transports can be deleted and recreated while the card keeps its state.
 */
#include "sim/CardSimulatorSource.h"

#include <atomic>

#include "core/device/DeviceCommands.h"
#include "core/device/VidPid.h"
#include "sim/CardSimulator.h"

namespace k9 {

namespace {

// A transport handed to the builder: forwards to the shared simulator. Closing it closes the
// simulator only when this transport was the one that opened it, so an old transport deleted late
// never closes its successor's link.
class CardSimulatorLink : public ICommunicateDevice {
  public:
    // The path is stored as given; whether it names the simulator is checked only in OpenDevice.
    CardSimulatorLink(std::shared_ptr<CardSimulator> simulator, QString path)
        : m_simulator(std::move(simulator)), m_path(std::move(path)) {}
    ~CardSimulatorLink() override { CloseDevice(); }

    // Both must hold: this link opened the simulator, and the simulator is still open, for example
    // not closed through another path.
    bool IsOpen() const override { return m_opened && m_simulator->IsOpen(); }
    // Refuses a second open on the same link, a null simulator and any path other than the
    // simulator's, so a transport built for a foreign path never opens.
    bool OpenDevice() override {
        if (m_opened || !m_simulator || m_path != m_simulator->GetDevicePath()) return false;
        m_opened = m_simulator->OpenDevice();
        return m_opened;
    }
    // Clearing the flag before the call means a repeated close, including the one in the
    // destructor, closes the simulator at most once per open.
    void CloseDevice() override {
        if (!m_opened) return;
        m_opened = false;
        m_simulator->CloseDevice();
    }
    bool Write(const uint8_t* data, int length) override {
        return m_opened && m_simulator->Write(data, length);
    }
    bool Read(const uint8_t** data, int timeoutMs) override {
        return m_opened && m_simulator->Read(data, timeoutMs);
    }
    void CancelRead() override {
        if (m_opened) m_simulator->CancelRead();
    }
    // -1 for an unopened link, so lengths are known only after a successful OpenDevice.
    int GetInputLength() const override { return m_opened ? m_simulator->GetInputLength() : -1; }
    int GetOutputLength() const override { return m_opened ? m_simulator->GetOutputLength() : -1; }
    QString GetDevicePath() const override { return m_path; }

  private:
    std::shared_ptr<CardSimulator> m_simulator;
    QString m_path;
    // Atomic because a read or a cancel may run on another thread than the one that opens and
    // closes.
    std::atomic<bool> m_opened{false};
};

}  // namespace

CardSimulatorSource::CardSimulatorSource(std::shared_ptr<CardSimulator> simulator)
    : m_simulator(std::move(simulator)) {}

// Returns 0 with an empty list when the card is unplugged, the path does not parse or its ids
// differ; otherwise 1 with the simulator's path.
int CardSimulatorSource::EnumDevices(QStringList* paths, uint16_t vendorId, uint16_t productId) {
    if (paths) paths->clear();
    if (!m_simulator || !m_simulator->IsPlugged()) return 0;
    uint16_t vid = 0;
    uint16_t pid = 0;
    if (!ParseVidPid(m_simulator->GetDevicePath(), &vid, &pid) || vid != vendorId || pid != productId)
        return 0;
    if (paths) paths->append(m_simulator->GetDevicePath());
    return 1;
}

// No check here: a mismatched path yields a link whose OpenDevice fails.
std::unique_ptr<ICommunicateDevice> CardSimulatorSource::CreateDevice(const QString& path) {
    return std::make_unique<CardSimulatorLink>(m_simulator, path);
}

}  // namespace k9
