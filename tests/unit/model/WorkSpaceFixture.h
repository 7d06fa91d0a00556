#pragma once
// A workspace on the simulated card: builder with the simulator as device source, protocol,
// workspace, card connection, an event sender that counts the workspace's events, and a binder
// that records what it was asked to show.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>

#include "core/base/Events.h"
#include "core/base/NotifyCenter.h"
#include "core/base/WindowMessage.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/IParamBinder.h"
#include "core/model/WorkSpace.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"
#include "support/WaitFor.h"

namespace k9::test {

// Shows parameter p on control 8000 + p and records the last value written to each control.
class RecordingBinder : public IParamBinder {
  public:
    int ControlOfParam(int paramId) const override { return 8000 + paramId; }
    void UpdateControl(int controlId, int raw) override {
        shown[controlId] = raw;
        ++updates;
    }
    std::map<int, int> shown;
    int updates = 0;
};

// Receives the bulk-send messages (1125, wParam 3 progress / 7 result).
class BulkReceiver : public QObject {
  public:
    std::vector<std::pair<uintptr_t, intptr_t>> messages;

  protected:
    void customEvent(QEvent* event) override {
        if (event->type() == WindowMessageEvent::Type()) {
            auto* m = static_cast<WindowMessageEvent*>(event);
            messages.emplace_back(m->WParam(), m->LParam());
        }
    }
};

class WorkSpaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_sim = std::make_shared<CardSimulator>();
        MakeWorkSpace();
    }

    void TearDown() override {
        m_protocol.SetBulkReceiver(nullptr);
        m_protocol.WaitBulkSend();
        m_connection.reset();
        m_ws.reset();
        m_builder.reset();
    }

    // (Re)creates builder, workspace and connection over the same settings file and simulator.
    void MakeWorkSpace() {
        m_connection.reset();
        m_ws.reset();
        m_builder = std::make_unique<CHidDeviceBuilder>(std::make_unique<CardSimulatorSource>(m_sim));
        ASSERT_TRUE(m_builder->CreateDeviceMgmt(&m_protocol));
        m_ws = std::make_unique<CWorkSpace>(
            &m_protocol, [this] { return m_builder->GetDeviceMgmt(); }, SettingsPath());
        m_connection = std::make_unique<CCardConnection>(*m_builder, *m_ws);
        m_connection->SetRemovalPauseMs(0);
        m_ws->SetEventSender(&m_sender);
        CountEvents();
    }

    bool Connect() {
        bool ok = m_connection->ConnectAtStart();
        m_sim->ClearTraffic();
        return ok;
    }

    QString SettingsPath() const { return m_dir.filePath(QStringLiteral("NVK9MAXCFG.db")); }

    template <class E>
    void Count() {
        NotifyCenter::Instance().Subscribe<E>(&m_sender, [this](const E& e) {
            ++m_events[E::kId];
            if constexpr (std::is_same_v<E, EventParamChanged>) m_lastChanged = e.values;
            if constexpr (std::is_same_v<E, EventForbidNoiseReductionLevelParam>) m_lastForbidOn = e.on;
        });
    }
    void CountEvents() {
        NotifyCenter::Instance().Unsubscribe(&m_sender);
        Count<EventParamChanged>();
        Count<EventDeviceChanged>();
        Count<EventClearPresetBtnStatu>();
        Count<EventVolumeRecvData>();
        Count<EventForbidNoiseReductionLevelParam>();
        Count<EventForbidOpreateWindow>();
    }
    int Events(int id) const {
        auto it = m_events.find(id);
        return it == m_events.end() ? 0 : it->second;
    }
    int AllEvents() const {
        int n = 0;
        for (const auto& [id, count] : m_events) n += count;
        return n;
    }

    std::vector<Frame> Sent(uint8_t cmd) const { return m_sim->FramesFromHost(cmd); }
    // The triples {id, value} of a 0x94/0x96 packet.
    static std::vector<ParamValue> Triples(const Frame& f) { return ReadTriples(f.data(), 4, 5); }

    QTemporaryDir m_dir;
    std::shared_ptr<CardSimulator> m_sim;
    CNvAudioProtocol m_protocol;
    std::unique_ptr<CHidDeviceBuilder> m_builder;
    std::unique_ptr<CWorkSpace> m_ws;
    std::unique_ptr<CCardConnection> m_connection;
    QObject m_sender;
    std::map<int, int> m_events;
    std::vector<std::pair<int, int>> m_lastChanged;
    bool m_lastForbidOn = false;
};

}  // namespace k9::test
