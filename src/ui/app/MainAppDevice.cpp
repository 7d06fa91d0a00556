// The card connection of the application object: set up at start, followed through arrivals and
// removals, ended at exit.
#include <QObject>
#include <QTimer>

#include "core/base/Log.h"
#include "core/device/FrameTracer.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/WorkSpace.h"
#include "platform/CardAccess.h"
#include "platform/DeviceNotification.h"
#include "platform/HidrawDeviceSource.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"
#include "ui/app/MainApp.h"
#include "ui/controls/AppMessageBox.h"

namespace k9 {

bool CMainApp::InitCardConnection() {
    m_protocol = std::make_unique<CNvAudioProtocol>();
    if (m_options.trace) EnableFrameTrace(*m_protocol);

    // 1. Arrival and removal notifications come to this object.
    std::unique_ptr<IDeviceSource> source;
    if (m_options.simulate) {
        m_simulator = std::make_shared<CardSimulator>();
        m_simulator->SetPnpReceiver(this);
        source = std::make_unique<CardSimulatorSource>(m_simulator);
    } else {
        m_notification = std::make_unique<CDeviceNotification>();
        m_notification->SetReceiver(this);
        if (!m_notification->Start())
            K9_FAIL("no hotplug notifications; the card is looked for at start only");
        source = std::make_unique<CHidrawDeviceSource>();
    }

    // 2. The workspace.
    m_builder = std::make_unique<CHidDeviceBuilder>(std::move(source));
    CHidDeviceBuilder* builder = m_builder.get();
    m_workspace = std::make_unique<CWorkSpace>(
        m_protocol.get(), [builder] { return builder->GetDeviceMgmt(); }, SettingsFile());
    if (!m_workspace) return false;

    // 3. The device manager.
    if (m_builder->CreateDeviceMgmt(GetProtocol())) m_deviceMgr = m_builder->GetDeviceMgmt();

    // 4. The first connection attempt; a missing card is not an error.
    m_connection = std::make_unique<CCardConnection>(*m_builder, *m_workspace);
    if (m_deviceMgr && !m_connection->ConnectAtStart()) K9_TRACE("no card at start");
    // A card that is there but closed to this user is not "no card": say why, and how to fix it.
    const QString access = IsCardConnected() ? QString() : CardAccessMessage(*m_builder->GetSource());
    if (!access.isEmpty()) {
        K9_FAIL("%s", qUtf8Printable(access));
        QTimer::singleShot(0, m_workspace.get(), [access] { AppMessageBox(nullptr, access); });
    }
    return true;
}

CNvAudioProtocol* CMainApp::GetProtocol() const { return m_workspace ? m_protocol.get() : nullptr; }

void CMainApp::EndCardConnection() {
    if (m_simulator) m_simulator->SetPnpReceiver(nullptr);
    if (m_notification) {
        m_notification->SetReceiver(nullptr);
        m_notification->Stop();
        m_notification.reset();
    }
}

void CMainApp::DeleteCardLink() {
    if (m_protocol) {
        m_protocol->SetBulkReceiver(nullptr);
        m_protocol->WaitBulkSend();
    }
    m_connection.reset();
    m_workspace.reset();
    m_deviceMgr = nullptr;
    m_builder.reset();  // disconnects before the protocol goes
    m_protocol.reset();
    m_simulator.reset();
}

void CMainApp::OnDevicePnp(bool removed, const QString& devicePath) {
    if (!m_workspace || !m_connection) return;
    K9_TRACE("%s %s", removed ? "removed" : "arrived", qPrintable(devicePath));
    m_connection->OnDevicePnp(removed, devicePath);
}

void CMainApp::SetRemovalPauseMs(int ms) {
    if (m_connection) m_connection->SetRemovalPauseMs(ms);
}

bool CMainApp::IsCardConnected() const { return m_deviceMgr && m_deviceMgr->IsConnected(); }

bool CMainApp::IsCardReady() const { return m_workspace && m_workspace->IsReady(); }

bool CMainApp::QueryDeviceInfo(unsigned char* reply) {
    return m_protocol && IsCardConnected() && m_protocol->QueryDeviceInfo(reply);
}

void CMainApp::CloseCardSession() {
    if (!m_workspace) return;
    // Changes still waiting for the throttled flush would be lost with the session.
    if (m_workspace->IsReady() && !m_workspace->PendingChanges().empty() && !m_workspace->FlushPending()) {
        K9_FAIL("the last changes did not reach the card");
    }
    if (!m_workspace->CloseSession()) K9_TRACE("the card did not answer the end of the session");
}

void CMainApp::AttachMainWindow(QObject* window) {
    if (m_workspace) m_workspace->SetEventSender(window);
    if (m_protocol) m_protocol->SetBulkReceiver(window);
}

}  // namespace k9
