/*
 * Computes and checks the trailing check byte of fixed-length frames, and reports each sent or
 * received frame to an optional observer. The check table is built once on first use.
 * ComputeCheckByte folds bytes 0…L−2 through the table and inverts the result. FillCheckByte
 * writes that byte into the last slot, and CheckReply recomputes it before looking at the command
 * and flag bytes. All of these take L from GetFrameLength, so every frame buffer must hold at
 * least that many bytes.
 */
#include "core/device/Protocol.h"

#include "core/base/Log.h"
#include "core/device/DeviceCommands.h"

namespace k9 {

namespace {

// The table's value for each single bit; every other entry is the XOR of the bits it holds.
constexpr uint8_t kCheckBasis[8] = {0x31, 0x62, 0xC4, 0x88, 0x21, 0x73, 0xE6, 0xCC};

// Entry x is the XOR of the basis values of its set bits. For example, entry 3 is basis[0] ^
// basis[1], and entry 0 stays 0.
std::array<uint8_t, 256> BuildCheckTable() {
    std::array<uint8_t, 256> table{};
    for (int x = 0; x < 256; ++x) {
        uint8_t value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (x & (1 << bit)) value ^= kCheckBasis[bit];
        }
        table[x] = value;
    }
    return table;
}

}  // namespace

const std::array<uint8_t, 256>& CProtocol::CheckTable() {
    // A function-local static is initialised exactly once, even when several threads make the
    // first call together.
    static const std::array<uint8_t, 256> table = BuildCheckTable();
    return table;
}

uint8_t CProtocol::ComputeCheckByte(const uint8_t* frame, int length) {
    const auto& table = CheckTable();
    uint8_t acc = 0;
    // The loop stops before the last byte, which holds the check byte itself. With a length of 0
    // or 1 the loop does not run and the result is 0xFF.
    for (int i = 0; i < length - 1; ++i) acc = table[acc ^ frame[i]];
    return static_cast<uint8_t>(~acc);
}

bool CProtocol::CheckReply(const uint8_t* reply, int expectedCmd) {
    const int length = GetFrameLength();
    const uint8_t computed = ComputeCheckByte(reply, length);
    // The check byte is tested first, so a corrupted frame is reported as a check error before its
    // command or flag is trusted.
    if (computed != reply[length - 1]) {
        K9_FAIL("CheckReply error: reply crc 0x%02x != 0x%02x  cmd=0x%02x", reply[length - 1], computed,
                reply[kCmdOffset]);
        return false;
    }
    // Only the low eight bits take part, so an expectedCmd of 0x1A3 is compared as 0xA3.
    const uint8_t expected = static_cast<uint8_t>(expectedCmd & 0xFF);
    if (reply[kCmdOffset] != expected) {
        K9_FAIL("CheckReply error: reply cmd 0x%02x != 0x%02x", reply[kCmdOffset], expected);
        return false;
    }
    if (reply[kFlagOffset] != kReplyAccepted) {
        K9_FAIL("CheckReply error: reply falg 0x%02x != 0x%02x  cmd=0x%02x", reply[kFlagOffset],
                kReplyAccepted, reply[kCmdOffset]);
        return false;
    }
    return true;
}

void CProtocol::FillCheckByte(uint8_t* frame) {
    const int length = GetFrameLength();
    // Call this only after every other byte of the frame is written, because the code covers bytes
    // 0…L−2.
    frame[length - 1] = ComputeCheckByte(frame, length);
}

void CProtocol::NotifySend(const uint8_t* frame) {
    // The observer is loaded once into a local, so a concurrent SetFrameObserver(nullptr) cannot
    // clear it between the test and the call.
    if (IFrameObserver* observer = m_observer.load()) observer->OnFrameSent(frame, GetFrameLength());
}

void CProtocol::NotifyReceive(const uint8_t* frame) {
    if (IFrameObserver* observer = m_observer.load()) observer->OnFrameReceived(frame, GetFrameLength());
}

int CProtocol::OnRecvData(const uint8_t*) { return 0; }

void CProtocol::AttachDeviceMgmt(ICommDeviceMgmt*) {}

void CProtocol::DetachDeviceMgmt() {}

}  // namespace k9
