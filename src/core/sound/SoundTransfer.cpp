/*
 * Builds the begin and data frames for a sound and sends them from a worker thread. Start checks
 * its arguments, joins a finished thread and launches Run. Run sends the begin frame and then each
 * block in order. It stops at the first frame the card does not accept, or when m_stop is set, and
 * it posts the messages to the receiver. m_running blocks a second Start until Run has posted its
 * end message.
 */
#include "core/sound/SoundTransfer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/base/Log.h"
#include "core/base/WindowMessage.h"
#include "core/device/ICommDeviceMgmt.h"

namespace k9 {

namespace {

// Block progress reaches the receiver in bursts at most this far apart. Waking the receiver's
// thread once per acknowledged block put that wake-up between every reply and the next frame,
// a few percent of a 1 ms exchange each time; a progress bar shows no more than one value per
// display frame anyway.
constexpr auto kProgressInterval = std::chrono::milliseconds(15);

void Put24(uint8_t* at, int value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
}
}  // namespace

CSoundTransfer::~CSoundTransfer() {
    // Set before Wait so that the worker skips the remaining blocks at its next check instead of
    // sending them all.
    m_stop = true;
    Wait();
}

void CSoundTransfer::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

int CSoundTransfer::BlockCount(int length, int frameLength) {
    const int b = BlockSize(frameLength);
    const int capped = std::clamp(length, 0, kMaxLength);
    // Ceiling division. For example, with a 64-byte frame b is 56, and 100 bytes need (100 + 55) /
    // 56 = 2 blocks, while 0 bytes need none.
    return (capped + b - 1) / b;
}

Frame CSoundTransfer::BeginFrame(int slot, int length, int frameLength) {
    const int capped = std::clamp(length, 0, kMaxLength);
    Frame frame{};
    frame[kCmdOffset] = CMD_SOUND_BEGIN;
    // The slot goes in byte 4, the block count in bytes 5 to 7 and the length in bytes 8 to 10,
    // each in 24 bits, which kMaxLength fits.
    frame[4] = uint8_t(slot);
    Put24(&frame[5], BlockCount(capped, frameLength));
    Put24(&frame[8], capped);
    return frame;
}

Frame CSoundTransfer::DataFrame(const QByteArray& data, int block, int frameLength) {
    const int b = BlockSize(frameLength);
    const qsizetype offset = qsizetype(block) * b;
    Frame frame{};
    frame[kCmdOffset] = CMD_SOUND_DATA;
    // The last block may be short. With b = 56 and 100 bytes, block 1 copies 44 bytes and the rest
    // of its payload stays zero. A block past the end copies nothing.
    const qsizetype n = std::clamp<qsizetype>(data.size() - offset, 0, b);
    if (n > 0) std::memcpy(&frame[kPayloadOffset], data.constData() + offset, size_t(n));
    // The block number takes bytes L − 4 to L − 2.
    Put24(&frame[size_t(frameLength - 4)], block);
    return frame;
}

bool CSoundTransfer::Start(ICommDeviceMgmt* mgmt, int frameLength, int slot, QByteArray data,
                           QObject* receiver) {
    // Wait below can only meet a thread that has already cleared m_running and is returning.
    if (m_running.load() || mgmt == nullptr ||
        (frameLength != kFrameLength && frameLength != kShortFrameLength)) {
        return false;
    }
    Wait();
    m_receiver = receiver;
    m_stop = false;
    m_running = true;
    // The thread holds `this`, and the destructor's join keeps the object alive until Run returns.
    m_thread = std::thread(&CSoundTransfer::Run, this, mgmt, frameLength, slot, std::move(data));
    return true;
}

void CSoundTransfer::Post(unsigned message, uintptr_t wParam, intptr_t lParam) {
    // The QPointer turns a destroyed receiver into a silently dropped message.
    if (QObject* receiver = m_receiver.data()) PostWindowMessage(receiver, message, wParam, lParam);
}

void CSoundTransfer::Run(ICommDeviceMgmt* mgmt, int frameLength, int slot, QByteArray data) {
    using Clock = std::chrono::steady_clock;
    // Cut to the same length that BeginFrame declares, so the number of data frames matches the
    // count the card was told.
    if (data.size() > kMaxLength) data.truncate(kMaxLength);
    const int length = int(data.size());
    const int blocks = BlockCount(length, frameLength);
    bool ok = false;
    Frame frame = BeginFrame(slot, length, frameLength);
    Frame reply{};
    // Bytes sent after each acknowledged block not yet posted; every block still gets its message.
    std::vector<int> progress;
    auto flushed = Clock::now();
    auto flush = [&] {
        for (int sent : progress) Post(kMsgSoundTransfer2, uintptr_t(sent), 0);
        progress.clear();
        flushed = Clock::now();
    };
    // The reply's contents are not examined; only SendAndReceive's result counts as acceptance.
    if (mgmt->SendAndReceive(frame.data(), reply.data(), kAttempts, kBeginTimeoutMs)) {
        Post(kMsgSoundTransfer1, 0, length);
        ok = true;
        const int b = BlockSize(frameLength);
        for (int k = 0; k < blocks && ok; ++k) {
            if (m_stop.load()) {
                ok = false;
                break;
            }
            frame = DataFrame(data, k, frameLength);
            if (!mgmt->SendAndReceive(frame.data(), reply.data(), kAttempts, kDataTimeoutMs)) {
                K9_FAIL("the card did not accept sound block %d of %d", k, blocks);
                ok = false;
                break;
            }
            // Cumulative bytes, capped at the length. With 100 bytes and b = 56, the values posted
            // are 56 and then 100.
            progress.push_back(std::min(length, (k + 1) * b));
            if (Clock::now() - flushed >= kProgressInterval) flush();
        }
    } else {
        K9_FAIL("the card did not accept the start of a sound for slot %d", slot);
    }
    // Runs on every path, so each acknowledged block's message goes out before the end message,
    // including after a failure.
    flush();
    Post(kMsgSoundTransfer3, ok ? 0 : 1, 0);
    // Cleared only after the end message is posted, so Start stays refused until the receiver has
    // been told.
    m_running = false;
}

}  // namespace k9
