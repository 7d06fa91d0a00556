/*
 * Computes the longest input and output report of a HID report descriptor in a single pass over
 * its items. ParseReportLengths keeps the current Report Size, Count and ID in a GlobalState,
 * which Push and Pop save and restore. Each Input or Output main item adds size times count bits
 * to a per-ID total. BytesOfLongest then turns the largest total into bytes and adds one byte for
 * the report ID.
 */
#include "platform/HidReportDescriptor.h"

#include <map>
#include <vector>

namespace k9 {

namespace {

enum ItemType : uint8_t { kMain = 0, kGlobal = 1 };
enum MainTag : uint8_t { kInput = 0x8, kOutput = 0x9 };
enum GlobalTag : uint8_t { kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9, kPush = 0xA, kPop = 0xB };

struct GlobalState {
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint32_t reportId = 0;
};

// 0xFFFF bytes is 524280 bits. Because the check runs after every addition, a byte count from
// BytesOfLongest never exceeds 65535 + 1.
constexpr uint64_t kBitLimit = 0xFFFFull * 8;  // a report longer than 64 KiB is not a report

// Reads `size` bytes little-endian, so bytes 0x34 0x12 give 0x1234. A size of 0 gives 0.
uint32_t ItemData(const uint8_t* data, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(data[i]) << (8 * i);
    return value;
}

int BytesOfLongest(const std::map<uint32_t, uint64_t>& bits) {
    uint64_t longest = 0;
    for (const auto& [id, count] : bits) longest = std::max(longest, count);
    // Rounds up to whole bytes and adds the ID byte: 12 bits give 2 + 1 = 3. An empty map, or one
    // whose totals are all zero, gives 0.
    return longest ? static_cast<int>((longest + 7) / 8) + 1 : 0;
}

}  // namespace

bool ParseReportLengths(const uint8_t* descriptor, size_t size, HidReportLengths* lengths) {
    GlobalState state;
    std::vector<GlobalState> stack;
    std::map<uint32_t, uint64_t> inputBits;
    std::map<uint32_t, uint64_t> outputBits;
    bool numbered = false;
    size_t at = 0;
    while (at < size) {
        const uint8_t prefix = descriptor[at];
        if (prefix == 0xFE) {  // long item: size byte and tag byte follow
            // The size byte and the tag byte (at+1 and at+2) must both lie inside the buffer.
            if (at + 2 >= size) return false;
            // Skips the prefix, the size byte, the tag byte and the data bytes.
            at += 3 + descriptor[at + 1];
            if (at > size) return false;
            continue;
        }
        // Size code 3 means four data bytes; codes 0, 1 and 2 mean that many bytes.
        const int dataSize = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
        if (at + 1 + dataSize > size) return false;
        const uint32_t data = ItemData(descriptor + at + 1, dataSize);
        const uint8_t type = (prefix >> 2) & 0x3;
        const uint8_t tag = prefix >> 4;
        at += 1 + dataSize;
        if (type == kGlobal) {
            switch (tag) {
                case kReportSize:
                    state.reportSize = data;
                    break;
                case kReportCount:
                    state.reportCount = data;
                    break;
                case kReportId:
                    state.reportId = data;
                    // Set by any Report ID item, even one with value 0.
                    numbered = true;
                    break;
                case kPush:
                    stack.push_back(state);
                    break;
                case kPop:
                    // A Pop with nothing saved fails the parse rather than reading an empty stack.
                    if (stack.empty()) return false;
                    state = stack.back();
                    stack.pop_back();
                    break;
                default:
                    break;
            }
        } else if (type == kMain && (tag == kInput || tag == kOutput)) {
            auto& bits = tag == kInput ? inputBits : outputBits;
            // Items that come before any Report ID count under ID 0. The product is widened to 64
            // bits so that two large 32-bit values cannot wrap.
            bits[state.reportId] += static_cast<uint64_t>(state.reportSize) * state.reportCount;
            if (bits[state.reportId] > kBitLimit) return false;
        }
    }
    lengths->input = BytesOfLongest(inputBits);
    lengths->output = BytesOfLongest(outputBits);
    lengths->numbered = numbered;
    return true;
}

}  // namespace k9
