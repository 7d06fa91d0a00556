/*
 * Implements ICommDeviceMgmt with no transport behind it. SendAndReceive and SendNotReceive copy
 * the first 64 bytes of each outgoing frame into two lists guarded by one mutex. Requests and
 * NotReceive return copies of those lists, so a test thread can inspect them while another thread
 * is sending. SendAndReceive also fills a canned reply and returns whatever the replaceable answer
 * callback decides for that request. The connection, idle and device queries return fixed values.
 */
#pragma once
// A device manager stand-in that records what the protocol sends and answers from a script.

#include <functional>
#include <mutex>
#include <vector>

#include "core/device/DeviceCommands.h"
#include "core/device/ICommDeviceMgmt.h"

namespace k9test {

class FakeDeviceMgmt : public k9::ICommDeviceMgmt {
  public:
    struct Request {
        k9::Frame frame;
        int attempts;
        int timeoutMs;
    };
    // Decides the outcome of a SendAndReceive (default: success).
    std::function<bool(const k9::Frame&)> answer = [](const k9::Frame&) { return true; };

    bool IsConnected() const override { return true; }
    bool Connect(k9::ICommunicateDevice*, k9::ICommProtocol*) override { return true; }
    void Disconnect() override {}
    bool SendAndReceive(uint8_t* frame, uint8_t* reply, int attempts, int timeoutMs) override {
        k9::Frame copy{};
        std::copy(frame, frame + 64, copy.begin());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back({copy, attempts, timeoutMs});
        }
        std::fill(reply, reply + 64, 0);
        // The sum is computed as int and cast back, so it wraps: a request starting 0xFF gets a
        // reply starting 0x00.
        reply[0] = static_cast<uint8_t>(frame[0] + 1);
        reply[3] = 0xFF;
        // The reply is written before answer runs, so it is filled even when the callback reports
        // failure; the callback sees only the recorded copy, not the caller's buffer.
        return answer(copy);
    }
    bool SendNotReceive(uint8_t* frame) override {
        k9::Frame copy{};
        std::copy(frame, frame + 64, copy.begin());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_notReceive.push_back(copy);
        return true;
    }
    void RecvThreadProc() override {}
    k9::ICommunicateDevice* GetDevice() const override { return nullptr; }
    bool IsIdle() const override { return true; }

    std::vector<Request> Requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    std::vector<k9::Frame> NotReceive() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notReceive;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::vector<k9::Frame> m_notReceive;
};

}  // namespace k9test
