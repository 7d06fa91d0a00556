#pragma once
// CCardStack: the card link of one process, assembled in one place for the panel, k9ctl and the
// tests: protocol, device builder over the given device source, device manager, workspace over the
// settings file, and the card connection that follows arrivals and removals.
//
// Construction creates the device manager first, so the workspace has it from the start; a source
// without devices only means "no card". Destruction stops a running effect upload and the card
// worker, then drops the connection, the workspace and the builder (which disconnects) before the
// protocol goes.
//
// UI thread (or k9ctl's main thread) only, like the workspace it holds.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace k9 {

class CCardConnection;
class CCardWorker;
class CHidDeviceBuilder;
class CNvAudioProtocol;
class CTuningHistory;
class CWorkSpace;
class ICommDeviceMgmt;
class IDeviceSource;

class CCardStack {
  public:
    struct Options {
        QString settingsPath;  // the settings file the workspace reads and writes
        bool trace = false;    // every frame sent and received goes to stderr
        // The exchanges with the card (the greeting of an opened card, state reads, throttled
        // parameter writes, switches, saves, the end of the session) run on a card worker, so the
        // thread that owns the workspace (the panel's UI thread) never waits for the card. Off:
        // they block the caller, which k9ctl wants.
        bool cardWorker = false;
    };

    CCardStack(std::unique_ptr<IDeviceSource> source, const Options& options);
    ~CCardStack();
    CCardStack(const CCardStack&) = delete;
    CCardStack& operator=(const CCardStack&) = delete;

    CNvAudioProtocol& Protocol() { return *m_protocol; }
    CHidDeviceBuilder& Builder() { return *m_builder; }
    CWorkSpace& WorkSpace() { return *m_workspace; }
    CCardConnection& Connection() { return *m_connection; }
    // Undo and redo of the user's tuning on the workspace.
    CTuningHistory& History() { return *m_history; }
    // Null unless asked for in the options.
    CCardWorker* CardWorker() const { return m_worker.get(); }
    // Null when the device manager could not be created.
    ICommDeviceMgmt* DeviceMgmt() const;

    using DeviceInfoReply = std::array<uint8_t, 64>;
    using DeviceInfoDone = std::function<void(bool ok, const DeviceInfoReply& reply)>;
    // The device-information query (0x92). With a card worker it runs there and `done` comes later
    // on the thread of `context` (not at all when the context is gone); without one it runs now.
    // False (done not called) when no card is connected.
    bool QueryDeviceInfo(QObject* context, DeviceInfoDone done);

  private:
    std::unique_ptr<CNvAudioProtocol> m_protocol;
    std::unique_ptr<CHidDeviceBuilder> m_builder;
    std::unique_ptr<CCardWorker> m_worker;
    std::unique_ptr<CWorkSpace> m_workspace;
    std::unique_ptr<CTuningHistory> m_history;
    std::unique_ptr<CCardConnection> m_connection;
};

}  // namespace k9
