#pragma once
// A workspace on the simulated card: the card stack over the simulator as device source, an event sender that
// counts the workspace's events, and a binder that records what it was asked to show.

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
#include "core/model/CardStack.h"
#include "core/model/WorkSpace.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"
#include "support/WaitFor.h"

namespace k9::test {

// A view of the workspace: follows its change notices, pulls the values named there as if it
// showed parameter p on control 8000 + p, and records the last value shown on each control.
class RecordingBinder : public QObject {
  public:
    void Attach(CWorkSpace& ws) {
        connect(&ws, &CWorkSpace::ParamsChanged, this, [this, &ws](const QList<int>& ids) {
            ++notices;
            lastIds = ids;
            for (int id : ids) {
                shown[8000 + id] = ws.Value(id);
                ++updates;
            }
        });
    }
    std::map<int, int> shown;
    int updates = 0;
    int notices = 0;
    QList<int> lastIds;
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

    void TearDown() override { m_stack.reset(); }

    // (Re)creates builder, workspace and connection over the same settings file and simulator.
    void MakeWorkSpace() {
        m_stack.reset();
        m_stack = std::make_unique<CCardStack>(std::make_unique<CardSimulatorSource>(m_sim),
                                               CCardStack::Options{SettingsPath(), false});
        ASSERT_NE(m_stack->DeviceMgmt(), nullptr);
        m_builder = &m_stack->Builder();
        m_ws = &m_stack->WorkSpace();
        m_connection = &m_stack->Connection();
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
    std::unique_ptr<CCardStack> m_stack;
    CHidDeviceBuilder* m_builder = nullptr;
    CWorkSpace* m_ws = nullptr;
    CCardConnection* m_connection = nullptr;
    QObject m_sender;
    std::map<int, int> m_events;
    std::vector<std::pair<int, int>> m_lastChanged;
    bool m_lastForbidOn = false;
};

}  // namespace k9::test
