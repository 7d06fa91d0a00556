/*
 * Turns each frame the protocol reports into one text line: a direction mark followed by hex
 * bytes. The line goes to the tracer's stream under its mutex and is flushed at once.
 * EnableFrameTrace hands a single function-static tracer to a protocol.
 */
#include "core/device/FrameTracer.h"

#include "core/device/Protocol.h"

namespace k9 {

std::string CFrameTracer::FormatLine(char direction, const uint8_t* frame, int length) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(2 + static_cast<size_t>(length) * 3);
    line += direction;
    for (int i = 0; i < length; ++i) {
        line += ' ';
        // The high nibble picks the first digit and the low nibble the second, so byte 0x9E
        // becomes " 9E".
        line += kHex[frame[i] >> 4];
        line += kHex[frame[i] & 0x0F];
    }
    return line;
}

void CFrameTracer::WriteLine(char direction, const uint8_t* frame, int length) {
    const std::string line = FormatLine(direction, frame, length) + '\n';
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fflush(m_out);
}

void CFrameTracer::OnFrameSent(const uint8_t* frame, int length) { WriteLine('>', frame, length); }

void CFrameTracer::OnFrameReceived(const uint8_t* frame, int length) { WriteLine('<', frame, length); }

void EnableFrameTrace(CProtocol& protocol) {
    static CFrameTracer tracer(stderr);
    protocol.SetFrameObserver(&tracer);
}

}  // namespace k9
