/*
 * Builds and tears down one process's card link in a fixed order: protocol, builder with its
 * device manager, workspace, an optional card worker, then history and connection. The workspace
 * fetches the device manager through the builder on each use instead of holding a pointer to it.
 * QueryDeviceInfo runs the device-information exchange on the worker, with the answer delivered
 * later, or at once on the caller's thread.
 */
#include "core/model/CardStack.h"

#include "core/base/Log.h"
#include "core/device/CardWorker.h"
#include "core/device/FrameTracer.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/IDeviceSource.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/TuningHistory.h"
#include "core/model/WorkSpace.h"

namespace k9 {

CCardStack::CCardStack(std::unique_ptr<IDeviceSource> source, const Options& options)
    : m_protocol(std::make_unique<CNvAudioProtocol>()),
      m_builder(std::make_unique<CHidDeviceBuilder>(std::move(source))) {
    if (options.trace) EnableFrameTrace(*m_protocol);
    if (!m_builder->CreateDeviceMgmt(m_protocol.get()))
        K9_FAIL("no device manager: the card cannot be reached");
    CHidDeviceBuilder* builder = m_builder.get();
    // The lambda captures the raw builder, which this object destroys only after the workspace.
    m_workspace = std::make_unique<CWorkSpace>(
        m_protocol.get(), [builder] { return builder->GetDeviceMgmt(); }, options.settingsPath);
    if (options.cardWorker) {
        m_worker = std::make_unique<CCardWorker>();
        m_workspace->SetCardWorker(m_worker.get());
        m_protocol->SetGreetOnAttach(false);  // the workspace greets an opened card on the worker
    }
    m_history = std::make_unique<CTuningHistory>(*m_workspace);
    m_connection = std::make_unique<CCardConnection>(*m_builder, *m_workspace);
}

CCardStack::~CCardStack() {
    // The effect upload is stopped first, before any of the objects it works with are destroyed.
    m_protocol->SetBulkReceiver(nullptr);
    m_protocol->WaitBulkSend();
    if (m_worker) {
        m_workspace->SetCardWorker(nullptr);
        m_worker.reset();  // after the exchange in progress; its answer is dropped with the workspace
    }
    m_connection.reset();
    m_history.reset();
    m_workspace.reset();
    m_builder.reset();  // disconnects before the protocol goes
}

ICommDeviceMgmt* CCardStack::DeviceMgmt() const { return m_builder->GetDeviceMgmt(); }

bool CCardStack::QueryDeviceInfo(QObject* context, DeviceInfoDone done) {
    ICommDeviceMgmt* mgmt = DeviceMgmt();
    if (mgmt == nullptr || !mgmt->IsConnected()) return false;
    // The reply buffer is shared by the query and the completion, so it lives until whichever of
    // them runs last.
    auto reply = std::make_shared<DeviceInfoReply>();
    CNvAudioProtocol* protocol = m_protocol.get();
    auto query = [protocol, reply] { return protocol->QueryDeviceInfo(reply->data()); };
    // When Post refuses the work, execution falls through and the query runs now on the caller's
    // thread; done is still called.
    if (m_worker && m_worker->Post(query, context, [reply, done](bool ok) { done(ok, *reply); })) return true;
    done(query(), *reply);
    return true;
}

}  // namespace k9
