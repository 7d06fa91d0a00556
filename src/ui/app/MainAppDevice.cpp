// The card connection of the application object: set up at start, followed through arrivals and
// removals, ended at exit.
#include <QObject>
#include <QTimer>

#include "core/base/Log.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/CardStack.h"
#include "core/model/WorkSpace.h"
#include "platform/CardAccess.h"
#include "platform/DeviceNotification.h"
#include "platform/HidrawDeviceSource.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"
#include "ui/app/MainApp.h"
#include "ui/controls/AppMessageBox.h"

namespace k9 {

// Sets up the card link in three steps and always returns true. Missing notifications, a missing
// card, or a card closed to this user are reported but do not stop the start.
bool CMainApp::InitCardConnection() {
    // 1. Arrival and removal notifications come to this object.
    std::unique_ptr<IDeviceSource> source;
    if (m_options.simulate) {
        // The simulator is shared with its device source and with CardSimulatorActivity, and it
        // reports plug events straight to this object.
        m_simulator = std::make_shared<CardSimulator>();
        m_simulator->SetPnpReceiver(this);
        // Lets tests prepare the simulated card before the stack first looks for it.
        if (m_options.prepareSimulator) m_options.prepareSimulator(*m_simulator);
        source = std::make_unique<CardSimulatorSource>(m_simulator);
    } else {
        m_notification = std::make_unique<CDeviceNotification>();
        m_notification->SetReceiver(this);
        // Without notifications only hotplug is lost; the source still finds a card that is
        // present at start.
        if (!m_notification->Start())
            K9_FAIL("no hotplug notifications; the card is looked for at start only");
        source = std::make_unique<CHidrawDeviceSource>();
    }

    // 2. Protocol, builder and manager, workspace, connection.
    CCardStack::Options options{SettingsFile(), m_options.trace};
    options.cardWorker = true;  // the window never waits for a parameter write
    m_card = std::make_unique<CCardStack>(std::move(source), options);
    // The stack owns the manager; m_deviceMgr only borrows it. It may be null, and then no
    // connection is attempted.
    m_deviceMgr = m_card->DeviceMgmt();

    // 3. The first connection attempt; a missing card is not an error.
    if (m_deviceMgr && !m_card->Connection().ConnectAtStart()) K9_TRACE("no card at start");
    // A card that is there but closed to this user is not "no card": say why, and how to fix it.
    const QString access = IsCardConnected() ? QString() : CardAccessMessage(*m_card->Builder().GetSource());
    if (!access.isEmpty()) {
        K9_FAIL("%s", qUtf8Printable(access));
        // Posted with the workspace as context, so the box does not block start-up and is dropped
        // if the workspace is deleted first.
        QTimer::singleShot(0, &m_card->WorkSpace(), [access] { AppMessageBox(nullptr, access); });
    }
    return true;
}

// These accessors return null before InitCardConnection and after DeleteCardLink.
CWorkSpace* CMainApp::WorkSpace() const { return m_card ? &m_card->WorkSpace() : nullptr; }

CTuningHistory* CMainApp::TuningHistory() const { return m_card ? &m_card->History() : nullptr; }

CHidDeviceBuilder* CMainApp::DeviceBuilder() const { return m_card ? &m_card->Builder() : nullptr; }

CNvAudioProtocol* CMainApp::GetProtocol() const { return m_card ? &m_card->Protocol() : nullptr; }

void CMainApp::EndCardConnection() {
    // Receivers are cleared before the notifications stop, so no arrival or removal reaches this
    // object during shutdown.
    if (m_simulator) m_simulator->SetPnpReceiver(nullptr);
    if (m_notification) {
        m_notification->SetReceiver(nullptr);
        m_notification->Stop();
        m_notification.reset();
    }
}

void CMainApp::DeleteCardLink() {
    // The borrowed manager pointer is cleared before the stack that owns it is deleted. The
    // simulator goes last, after the stack whose source shares it.
    m_deviceMgr = nullptr;
    m_card.reset();
    m_simulator.reset();
}

void CMainApp::OnDevicePnp(bool removed, const QString& devicePath) {
    // Notifications before the card stack exists or after it is deleted are dropped.
    if (!m_card) return;
    K9_TRACE("%s %s", removed ? "removed" : "arrived", qPrintable(devicePath));
    m_card->Connection().OnDevicePnp(removed, devicePath);
    // Only arrivals are checked for an access problem; a removal goes to the connection alone.
    if (!removed) TellCardAccessOnArrival(devicePath);
}

void CMainApp::SetRemovalPauseMs(int ms) {
    if (m_card) m_card->Connection().SetRemovalPauseMs(ms);
}

// False while no manager exists.
bool CMainApp::IsCardConnected() const { return m_deviceMgr && m_deviceMgr->IsConnected(); }

bool CMainApp::IsCardReady() const { return m_card && m_card->WorkSpace().IsReady(); }

bool CMainApp::QueryDeviceInfo(QObject* context,
                               std::function<void(bool ok, const unsigned char* reply)> done) {
    // Without a connected card nothing is queued: the caller gets false, and `done` is never
    // called.
    if (!m_card || !IsCardConnected()) return false;
    return m_card->QueryDeviceInfo(
        context, [done = std::move(done)](bool ok, const CCardStack::DeviceInfoReply& reply) {
            done(ok, reply.data());
        });
}

void CMainApp::CloseCardSession() {
    if (m_card) m_card->WorkSpace().EndSession();
}

void CMainApp::AttachMainWindow(QObject* window) {
    if (!m_card) return;
    // The workspace's events and the protocol's bulk upload progress both go to the same window.
    m_card->WorkSpace().SetEventSender(window);
    m_card->Protocol().SetBulkReceiver(window);
}

}  // namespace k9
