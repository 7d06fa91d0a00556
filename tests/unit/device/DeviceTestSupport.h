#pragma once
// Helpers shared by the device link tests: log capture, frame building, timing and event pumping.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/Log.h"
#include "core/device/DeviceCommands.h"
#include "core/device/Protocol.h"
#include "support/WaitFor.h"

namespace k9test {

// Collects every log line while alive.
class LogCapture {
  public:
    LogCapture() {
        m_token = k9::AddLogObserver([this](int, const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~LogCapture() { k9::RemoveLogObserver(m_token); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines containing `text`.
    int Count(const std::string& text) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const auto& line : m_lines) n += line.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

  private:
    int m_token = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A frame with the given leading bytes, the rest 0.
inline k9::Frame MakeFrame(std::initializer_list<uint8_t> head) {
    k9::Frame frame{};
    size_t i = 0;
    for (uint8_t b : head) frame[i++] = b;
    return frame;
}

// A frame with its check byte filled for `length`.
inline k9::Frame Sealed(k9::Frame frame, int length = k9::kFrameLength) {
    frame[length - 1] = k9::CProtocol::ComputeCheckByte(frame.data(), length);
    return frame;
}

// Milliseconds taken by `work`.
inline qint64 TimeMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.elapsed();
}

}  // namespace k9test
