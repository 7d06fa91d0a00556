// Frames from the card through the device manager, the protocol and the workspace: unsolicited
// 0x9E parameter reports and 0x1F level reports, and replies in any order and of any shape while
// the program waits for its own (the request lock held by a sender on this thread, the receive
// thread matching replies and answering 0x9E). The input is a script of operations:
//   op % 6 == 0  an unsolicited frame (64 bytes follow); bits 3…6 of op make it a 0x9E or 0x1F,
//                clear its flag byte, give it a right check byte
//   op % 6 == 1  the next reply the card gives (64 bytes follow); bits 3…5 give it the request's
//                reply code, the accepted flag, a right check byte
//   op % 6 == 2  a parameter change from the program and its flush (3 bytes: id, value)
//   op % 6 == 3  a program exchange: state read, session close, device information, card effect
//   op % 6 == 4  let the receive thread and the event loop catch up
//   op % 6 == 5  reconnect with the other frame length (64 / 40)
// Every request is followed by a good reply after the scripted ones, so no exchange waits for
// its time-out.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "core/base/Log.h"
#include "core/device/DeviceCommands.h"
#include "core/device/DeviceManager.h"
#include "core/device/ICommunicateDevice.h"
#include "core/device/NvAudioProtocol.h"
#include "core/device/Protocol.h"
#include "core/model/WorkSpace.h"

namespace {

// Settings writes end in a flush to disk: a memory file system keeps the runs fast.
QString ScratchRoot() {
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

using k9::Frame;

// The card as the device manager sees it: reads come from a queue; every write of a request gets
// the scripted replies, then a good one.
class FuzzCard : public k9::ICommunicateDevice {
  public:
    bool IsOpen() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }
    bool OpenDevice() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_open) return false;
        m_open = true;
        return true;
    }
    void CloseDevice() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    bool Write(const uint8_t* data, int length) override {
        Frame request{};
        std::memcpy(request.data(), data, size_t(length));
        if (request[k9::kCmdOffset] == k9::CMD_PARAM_NOTIFY_ACK) return true;  // nothing answers an ack
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_open) return false;
        const uint8_t reply = uint8_t(request[k9::kCmdOffset] + 1);
        if (!m_replies.empty()) {
            auto [frame, fix] = m_replies.front();
            m_replies.pop_front();
            if (fix & 1) frame[k9::kCmdOffset] = reply;
            if (fix & 2) frame[k9::kFlagOffset] = k9::kReplyAccepted;
            if (fix & 4) frame[size_t(length - 1)] = k9::CProtocol::ComputeCheckByte(frame.data(), length);
            m_queue.push_back(frame);
        }
        Frame good = request;
        good[k9::kCmdOffset] = reply;
        good[k9::kFlagOffset] = k9::kReplyAccepted;
        good[size_t(length - 1)] = k9::CProtocol::ComputeCheckByte(good.data(), length);
        m_queue.push_back(good);
        m_cv.notify_all();
        return true;
    }
    bool Read(const uint8_t** data, int timeoutMs) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto ready = [&] { return m_cancel || !m_queue.empty(); };
        m_idle = true;
        m_cv.notify_all();
        if (timeoutMs < 0) {
            m_cv.wait(lock, ready);
        } else {
            m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
        }
        m_idle = false;
        if (m_cancel) {
            m_cancel = false;
            return false;
        }
        if (m_queue.empty()) return false;
        m_buffer.fill(0);
        std::memcpy(m_buffer.data(), m_queue.front().data(), m_queue.front().size());
        m_queue.pop_front();
        *data = m_buffer.data();
        return true;
    }
    void CancelRead() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = true;
        m_cv.notify_all();
    }
    int GetInputLength() const override { return IsOpen() ? m_length : -1; }
    int GetOutputLength() const override { return IsOpen() ? m_length : -1; }
    QString GetDevicePath() const override {
        return QStringLiteral("/sys/devices/pci0000:00/usb1/1-1/1-1:1.3/0003:2B53:0085.0001/hidraw/hidraw0");
    }

    void SetLength(int length) { m_length = length; }
    int Length() const { return m_length; }
    void Push(const Frame& frame) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(frame);
        m_cv.notify_all();
    }
    void Script(const Frame& frame, int fix) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies.emplace_back(frame, fix);
    }
    // Waits until the receive thread has taken every queued frame and waits for more.
    void Drain() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(2), [&] { return m_queue.empty() && m_idle; });
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies.clear();
    }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
    bool m_cancel = false;
    bool m_idle = false;
    int m_length = k9::kFrameLength;
    std::deque<Frame> m_queue;
    std::deque<std::pair<Frame, int>> m_replies;
    std::array<uint8_t, k9::kMaxReportLength> m_buffer{};
};

// A view as the panel has one: it follows the change notices and pulls every value they name.
struct View {
    void Follow(k9::CWorkSpace* ws) {
        QObject::connect(ws, &k9::CWorkSpace::ParamsChanged, &receiver, [this, ws](const QList<int>& ids) {
            for (int id : ids) shown[id] = ws->Value(id);
        });
    }
    QObject receiver;
    std::map<int, int> shown;
};

struct Rig {
    Rig() {
        k9::SetLogStderrLevel(100);
        static int argc = 1;
        static char name[] = "fuzz_card_frames";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        const QString dir = ScratchRoot() + QStringLiteral("/k9-fuzz-frames-%1").arg(getpid());
        static QString scratch;
        scratch = dir;
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        std::atexit([] { QDir(scratch).removeRecursively(); });
        card.OpenDevice();
        if (!manager.Connect(&card, &protocol)) std::abort();
        workspace = std::make_unique<k9::CWorkSpace>(
            &protocol, [this] { return &manager; }, dir + QStringLiteral("/NVK9MAXCFG.db"));
        workspace->SetEventSender(&sender);
        view.Follow(workspace.get());
        if (!workspace->ReadDeviceState()) std::abort();
    }

    void Settle() {
        card.Drain();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void Reconnect(int length) {
        manager.Disconnect();
        card.SetLength(length);
        card.OpenDevice();
        if (!manager.Connect(&card, &protocol)) std::abort();
    }

    std::unique_ptr<QCoreApplication> app;
    FuzzCard card;
    k9::CNvAudioProtocol protocol;
    k9::CDeviceManager manager;
    QObject sender;
    View view;
    std::unique_ptr<k9::CWorkSpace> workspace;
};

Frame TakeFrame(const uint8_t*& data, size_t& size) {
    Frame frame{};
    const size_t n = std::min(size, frame.size());
    std::memcpy(frame.data(), data, n);
    data += n;
    size -= n;
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = new Rig;  // lives for the whole run; the receive thread must not outlive it
    int ops = 0;
    while (size > 0 && ++ops <= 64) {
        const uint8_t op = *data++;
        --size;
        const int length = rig->card.Length();
        switch (op % 6) {
            case 0: {
                Frame frame = TakeFrame(data, size);
                if (op & 0x08) frame[k9::kCmdOffset] = k9::CMD_PARAM_NOTIFY;
                if (op & 0x10) frame[k9::kCmdOffset] = k9::CMD_LEVEL_REPORT;
                if (op & 0x20) frame[k9::kFlagOffset] = 0;
                if (op & 0x40)
                    frame[size_t(length - 1)] = k9::CProtocol::ComputeCheckByte(frame.data(), length);
                rig->card.Push(frame);
                break;
            }
            case 1:
                rig->card.Script(TakeFrame(data, size), (op >> 3) & 7);
                break;
            case 2: {
                uint8_t b[3] = {};
                for (uint8_t& x : b) {
                    if (size == 0) break;
                    x = *data++;
                    --size;
                }
                rig->workspace->SetParam(b[0] % k9::kParamCount, (b[1] | b[2] << 8) & 0xFFF);
                rig->workspace->FlushPending((op >> 3) & 1 ? k9::kTargetCustomFirst : k9::kTargetRunning);
                break;
            }
            case 3: {
                switch ((op >> 3) % 5) {
                    case 0:
                        rig->workspace->ReadDeviceState();
                        break;
                    case 1:
                        rig->workspace->CloseSession();
                        break;
                    case 2: {
                        Frame reply{};
                        rig->protocol.QueryDeviceInfo(reply.data());
                        break;
                    }
                    case 3:
                        rig->workspace->UseCardEffect((op >> 6) % 3);
                        break;
                    default:
                        rig->workspace->SendCurrentEffect();
                        break;
                }
                break;
            }
            case 4:
                rig->Settle();
                break;
            default:
                rig->Settle();
                rig->Reconnect(length == k9::kFrameLength ? k9::kShortFrameLength : k9::kFrameLength);
                break;
        }
    }
    rig->Settle();
    rig->card.Reset();
    if (rig->card.Length() != k9::kFrameLength) rig->Reconnect(k9::kFrameLength);
    if (!rig->workspace->HasSession()) rig->workspace->ReadDeviceState();
    return 0;
}
