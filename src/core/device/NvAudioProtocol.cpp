#include "core/device/NvAudioProtocol.h"

#include <cstring>
#include <memory>

#include "core/base/Events.h"
#include "core/base/Log.h"
#include "core/base/NotifyCenter.h"
#include "core/base/WindowMessage.h"
#include "core/device/ICommDeviceMgmt.h"

namespace k9 {

namespace {

constexpr int kAttempts = 3;
constexpr int kGreetingTimeoutMs = 500;
constexpr int kDeviceInfoTimeoutMs = 300;
constexpr int kFrameTimeoutMs = 1500;

}  // namespace

CNvAudioProtocol::~CNvAudioProtocol() { WaitBulkSend(); }

void CNvAudioProtocol::RaiseRecvData(const uint8_t* frame, int length) {
    auto event = std::make_unique<EventRecvData>();
    std::memcpy(event->data.data(), frame, event->data.size());
    event->length = length;
    NotifyCenter::Instance().FireAsync(std::move(event));
}

int CNvAudioProtocol::OnRecvData(const uint8_t* frame) {
    const int length = GetFrameLength();
    const uint8_t cmd = frame[kCmdOffset];
    if (cmd == CMD_LEVEL_REPORT) {
        // Level reports carry no valid check byte worth refusing over; the meters only show them.
        RaiseRecvData(frame, length);
        return 0;
    }
    if (cmd != CMD_PARAM_NOTIFY) return 0;

    uint8_t status = kReplyAccepted;
    const uint8_t computed = ComputeCheckByte(frame, length);
    if (computed != frame[length - 1]) {
        K9_FAIL("CheckReply error: reply crc 0x%02x != 0x%02x  cmd=0x%02x", frame[length - 1], computed, cmd);
        status = kAckBadCheck;
    }
    if (frame[kFlagOffset] != 0) {
        K9_FAIL("CheckReply error: reply falg 0x%02x != 0  cmd=0x%02x", frame[kFlagOffset], cmd);
        status = kAckBadFlag;
    }
    Frame answer{};
    std::memcpy(answer.data(), frame, answer.size());
    answer[kCmdOffset] = CMD_PARAM_NOTIFY_ACK;
    answer[kFlagOffset] = status;
    if (ICommDeviceMgmt* mgmt = m_mgmt.load()) mgmt->SendNotReceive(answer.data());
    if (status == kReplyAccepted) RaiseRecvData(frame, length);
    return 0;
}

void CNvAudioProtocol::AttachDeviceMgmt(ICommDeviceMgmt* mgmt) {
    m_mgmt.store(mgmt);
    if (mgmt && m_greetOnAttach.load()) Greet();
}

bool CNvAudioProtocol::Greet() {
    ICommDeviceMgmt* mgmt = m_mgmt.load();
    if (!mgmt) return false;
    Frame greeting{};
    greeting[kCmdOffset] = CMD_SESSION;
    greeting[kPayloadOffset] = 1;
    Frame reply{};
    return mgmt->SendAndReceive(greeting.data(), reply.data(), kAttempts, kGreetingTimeoutMs);
}

void CNvAudioProtocol::DetachDeviceMgmt() { m_mgmt.store(nullptr); }

bool CNvAudioProtocol::QueryDeviceInfo(uint8_t* reply) {
    ICommDeviceMgmt* mgmt = m_mgmt.load();
    if (!mgmt) return false;
    Frame request{};
    request[kCmdOffset] = CMD_DEVICE_INFO;
    return mgmt->SendAndReceive(request.data(), reply, kAttempts, kDeviceInfoTimeoutMs);
}

bool CNvAudioProtocol::SendFrames(const FrameList& frames) {
    ICommDeviceMgmt* mgmt = m_mgmt.load();
    if (!mgmt) return false;
    for (const Frame& frame : frames) {
        Frame request = frame;
        Frame reply{};
        if (!mgmt->SendAndReceive(request.data(), reply.data(), kAttempts, kFrameTimeoutMs)) return false;
    }
    return true;
}

bool CNvAudioProtocol::StartBulkSend(FrameList frames) {
    std::lock_guard<std::mutex> lock(m_bulkMutex);
    bool expected = false;
    if (!m_bulkBusy.compare_exchange_strong(expected, true)) return false;
    // The previous worker has cleared the busy flag and is at most posting its result.
    if (m_bulkThread.joinable()) m_bulkThread.join();
    m_bulkThread = std::thread(&CNvAudioProtocol::BulkSendProc, this, std::move(frames));
    return true;
}

void CNvAudioProtocol::WaitBulkSend() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_bulkMutex);
        worker = std::move(m_bulkThread);
    }
    if (worker.joinable()) worker.join();
}

void CNvAudioProtocol::SetBulkReceiver(QObject* receiver) {
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    m_bulkReceiver = receiver;
}

void CNvAudioProtocol::PostBulkMessage(uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    if (m_bulkReceiver) PostWindowMessage(m_bulkReceiver, kMsgUser101, wParam, lParam);
}

void CNvAudioProtocol::BulkSendProc(FrameList frames) {
    PostBulkMessage(kWParamProgress, 0);
    const size_t count = frames.size();
    int result = 1;
    for (size_t i = 0; i < count; ++i) {
        ICommDeviceMgmt* mgmt = m_mgmt.load();
        Frame reply{};
        if (!mgmt || !mgmt->SendAndReceive(frames[i].data(), reply.data(), kAttempts, kFrameTimeoutMs)) {
            K9_FAIL("bulk send stopped at frame %zu of %zu", i + 1, count);
            result = 0;
            break;
        }
        PostBulkMessage(kWParamProgress, static_cast<intptr_t>((i + 1) * 100 / count));
    }
    m_bulkBusy.store(false);
    PostBulkMessage(kWParamResult, result);
}

}  // namespace k9
