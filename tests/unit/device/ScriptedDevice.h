/*
 * A scripted device link for tests: writes are recorded and handed to an optional responder, and
 * reads block on a condition variable until a queued frame, a cancel or a forced failure arrives.
 * One mutex guards all state. Push, SetFailReads and CancelRead change that state under the lock
 * and then wake every waiting reader. Write succeeds only after OpenDevice, and both length
 * getters report −1 while closed. Counters of opens, closes and reads let tests check how the code
 * under test drove the device.
 */
#pragma once
// An ICommunicateDevice whose reads come from a queue the test (or a responder run on every write)
// fills, and which can be told to fail its reads.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "core/device/DeviceCommands.h"
#include "core/device/ICommunicateDevice.h"

namespace k9test {

class ScriptedDevice : public k9::ICommunicateDevice {
  public:
    // Called under no lock for every written frame; may Push replies.
    std::function<void(const k9::Frame&)> responder;

    bool IsOpen() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }
    // Opening a device that is already open fails and is not counted.
    bool OpenDevice() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_open) return false;
        m_open = true;
        ++opens;
        return true;
    }
    void CloseDevice() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a real change from open to closed is counted.
        if (m_open) ++closes;
        m_open = false;
    }
    bool Write(const uint8_t* data, int length) override {
        k9::Frame frame{};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_open) return false;
            std::copy(data, data + length, frame.begin());
            m_written.push_back(frame);
        }
        // The responder runs outside the lock because it may call Push, which takes the same
        // non-recursive mutex.
        if (responder) responder(frame);
        return true;
    }
    bool Read(const uint8_t** data, int timeoutMs) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_reads;
        // A cancel wins over a queued frame and is consumed, so each CancelRead fails exactly one
        // Read, even one that starts after the cancel. Forced failures also win over the queue.
        auto ready = [&] { return m_cancel || !m_queue.empty() || m_failReads; };
        if (timeoutMs < 0) {
            m_cv.wait(lock, ready);
        } else {
            m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
        }
        if (m_cancel) {
            m_cancel = false;
            return false;
        }
        if (m_failReads || m_queue.empty()) return false;
        // The buffer is zero-filled first, so bytes beyond the frame read as 0. The returned
        // pointer stays valid only until the next Read overwrites the buffer.
        m_buffer.fill(0);
        std::copy(m_queue.front().begin(), m_queue.front().end(), m_buffer.begin());
        m_queue.pop_front();
        *data = m_buffer.data();
        return true;
    }
    void CancelRead() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancel = true;
        }
        m_cv.notify_all();
    }
    int GetInputLength() const override { return IsOpen() ? inputLength : -1; }
    int GetOutputLength() const override { return IsOpen() ? outputLength : -1; }
    QString GetDevicePath() const override { return QStringLiteral("scripted"); }

    // A frame for the reader.
    void Push(const k9::Frame& frame) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(frame);
        }
        m_cv.notify_all();
    }
    void SetFailReads(bool fail) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failReads = fail;
        }
        m_cv.notify_all();
    }
    std::vector<k9::Frame> Written() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    int Reads() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reads;
    }

    int inputLength = 64;
    int outputLength = 64;
    int opens = 0;
    int closes = 0;

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
    bool m_cancel = false;
    bool m_failReads = false;
    int m_reads = 0;
    std::deque<k9::Frame> m_queue;
    std::vector<k9::Frame> m_written;
    std::array<uint8_t, k9::kMaxReportLength> m_buffer{};
};

}  // namespace k9test
