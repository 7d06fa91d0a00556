#pragma once
// Report lengths from a HID report descriptor, as the HID capabilities give them on Windows: the
// longest input and output report in bytes plus one for the report-ID byte (which is counted even
// when the device uses no report ids).

#include <cstddef>
#include <cstdint>

namespace k9 {

struct HidReportLengths {
    int input = 0;          // bytes, report-ID byte included; 0 when the descriptor has no input report
    int output = 0;         // likewise for output reports
    bool numbered = false;  // the descriptor declares report ids (reports start with their id)
};

// Walks the descriptor's short items (global Report Size/Count/ID with Push/Pop, main
// Input/Output; long items are skipped) and sums the bits of each report. False for a truncated
// item, a Pop without a Push or a report longer than the 16-bit count allows.
bool ParseReportLengths(const uint8_t* descriptor, size_t size, HidReportLengths* lengths);

}  // namespace k9
