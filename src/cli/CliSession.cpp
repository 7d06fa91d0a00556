#include "cli/CliSession.h"

#include "core/base/AppBase.h"
#include "core/base/Log.h"
#include "core/base/ProfileFile.h"
#include "core/device/FrameTracer.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/WorkSpace.h"
#include "platform/CardAccess.h"
#include "platform/HidrawDeviceSource.h"
#include "sim/CardSimulator.h"
#include "sim/CardSimulatorSource.h"

namespace k9 {

CCliSession::CCliSession(const CliOptions& options) : m_protocol(std::make_unique<CNvAudioProtocol>()) {
    if (options.trace) EnableFrameTrace(*m_protocol);
    std::unique_ptr<IDeviceSource> source;
    if (options.simulate) {
        m_simulator = std::make_shared<CardSimulator>();
        source = std::make_unique<CardSimulatorSource>(m_simulator);
    } else {
        source = std::make_unique<CHidrawDeviceSource>();
    }
    m_builder = std::make_unique<CHidDeviceBuilder>(std::move(source));
    m_builder->CreateDeviceMgmt(m_protocol.get());

    CAppBase folders(options.dataDir);
    ProfileFile settings(folders.SettingsFile());
    settings.CreateIfMissing();
    CHidDeviceBuilder* builder = m_builder.get();
    m_workspace = std::make_unique<CWorkSpace>(
        m_protocol.get(), [builder] { return builder->GetDeviceMgmt(); }, folders.SettingsFile());
    m_workspace->SetEventSender(&m_eventSender);
    m_connection = std::make_unique<CCardConnection>(*m_builder, *m_workspace);
}

CCliSession::~CCliSession() {
    m_protocol->SetBulkReceiver(nullptr);
    m_protocol->WaitBulkSend();
    m_connection.reset();
    m_workspace.reset();
    m_builder.reset();  // disconnects before the protocol goes
}

ExitCode CCliSession::Open(QString* error) {
    if (m_connection->ConnectAtStart()) {
        m_open = true;
        return ExitCode::kOk;
    }
    ICommDeviceMgmt* mgmt = m_builder->GetDeviceMgmt();
    if (mgmt != nullptr && mgmt->IsConnected()) {
        *error = QStringLiteral("读取设备状态失败 (the card did not answer the session request)");
        return ExitCode::kFailure;
    }
    // A card whose node this user may not open is not "missing": say what to do about it.
    const QString access = CardAccessMessage(*m_builder->GetSource());
    *error = access.isEmpty() ? QStringLiteral("未连接设备") : access;
    return ExitCode::kNoCard;
}

bool CCliSession::Close() {
    if (!m_open) return true;
    m_open = false;
    const bool flushed = m_workspace->FlushPending();
    // An unanswered close leaves nothing unsent, so it does not fail the run.
    if (!m_workspace->CloseSession()) K9_FAIL("the card did not answer the end of the session");
    if (ICommDeviceMgmt* mgmt = m_builder->GetDeviceMgmt()) mgmt->Disconnect();
    return flushed;
}

}  // namespace k9
