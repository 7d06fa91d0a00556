#pragma once
// The `--trace` frame observer: one line per frame exactly as written to or read from the device,
// check byte included: "> " (host → card) or "< " (card → host), then the frame's bytes as
// upper-case two-digit hex separated by single spaces. Lines are written whole, so traces from
// several threads never interleave within a line.

#include <cstdio>
#include <mutex>
#include <string>

#include "core/device/IFrameObserver.h"

namespace k9 {

class CProtocol;

class CFrameTracer : public IFrameObserver {
  public:
    // Writes to `out` (not owned; stderr by default).
    explicit CFrameTracer(FILE* out = stderr) : m_out(out) {}

    void OnFrameSent(const uint8_t* frame, int length) override;
    void OnFrameReceived(const uint8_t* frame, int length) override;

    // The line for one frame (without the newline); '>' for sent, '<' for received.
    static std::string FormatLine(char direction, const uint8_t* frame, int length);

  private:
    void WriteLine(char direction, const uint8_t* frame, int length);

    FILE* m_out;
    std::mutex m_mutex;
};

// Installs a process-wide stderr tracer on `protocol` (what the programs call for `--trace`).
void EnableFrameTrace(CProtocol& protocol);

}  // namespace k9
