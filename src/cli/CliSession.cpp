/*
 * Builds the card stack for one k9ctl run and opens and closes its session. The constructor picks
 * the simulated or hidraw device source, creates the settings file in the data folder if it is
 * missing, and gives the workspace m_eventSender as its event sender. Open sets m_open only when
 * the connection starts. Close does nothing until then; otherwise it flushes pending changes, ends
 * the session and disconnects.
 */
#include "cli/CliSession.h"

#include "core/base/AppBase.h"
#include "core/base/Log.h"
#include "core/base/ProfileFile.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/CardStack.h"
#include "core/model/WorkSpace.h"
#include "platform/CardAccess.h"
#include "platform/HidrawDeviceSource.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"

namespace k9 {

CCliSession::CCliSession(const CliOptions& options) {
    std::unique_ptr<IDeviceSource> source;
    if (options.simulate) {
        // The simulator is shared with its source and also held here, so it lives as long as the
        // session.
        m_simulator = std::make_shared<CardSimulator>();
        source = std::make_unique<CardSimulatorSource>(m_simulator);
    } else {
        source = std::make_unique<CHidrawDeviceSource>();
    }
    CAppBase folders(options.dataDir);
    ProfileFile settings(folders.SettingsFile());
    // The settings file is created before the stack is built on that path.
    settings.CreateIfMissing();
    m_card = std::make_unique<CCardStack>(std::move(source),
                                          CCardStack::Options{folders.SettingsFile(), options.trace});
    m_card->WorkSpace().SetEventSender(&m_eventSender);
}

CCliSession::~CCliSession() = default;

CWorkSpace& CCliSession::WorkSpace() { return m_card->WorkSpace(); }
CNvAudioProtocol& CCliSession::Protocol() { return m_card->Protocol(); }
CHidDeviceBuilder& CCliSession::Builder() { return m_card->Builder(); }

ExitCode CCliSession::Open(QString* error) {
    if (m_card->Connection().ConnectAtStart()) {
        m_open = true;
        return ExitCode::kOk;
    }
    ICommDeviceMgmt* mgmt = m_card->DeviceMgmt();
    // A connected device that did not start the session is a failure, not a missing card.
    if (mgmt != nullptr && mgmt->IsConnected()) {
        *error = QStringLiteral("读取设备状态失败 (the card did not answer the session request)");
        return ExitCode::kFailure;
    }
    // A card whose node this user may not open is not "missing": say what to do about it.
    const QString access = CardAccessMessage(*Builder().GetSource());
    *error = access.isEmpty() ? QStringLiteral("未连接设备") : access;
    return ExitCode::kNoCard;
}

bool CCliSession::Close() {
    // Close without a successful Open does nothing. m_open is cleared first, so a second Close
    // also does nothing.
    if (!m_open) return true;
    m_open = false;
    // Pending changes are sent before the session is closed, and only this flush decides the
    // returned result.
    const bool flushed = m_card->WorkSpace().FlushPending();
    // An unanswered close leaves nothing unsent, so it does not fail the run.
    if (!m_card->WorkSpace().CloseSession()) K9_FAIL("the card did not answer the end of the session");
    if (ICommDeviceMgmt* mgmt = m_card->DeviceMgmt()) mgmt->Disconnect();
    return flushed;
}

}  // namespace k9
