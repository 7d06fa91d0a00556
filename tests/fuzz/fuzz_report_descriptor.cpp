// The HID report descriptor a hidraw node hands over, as the transport reads it when it opens the
// card: lengths must be sane whatever the descriptor says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/HidReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    k9::HidReportLengths lengths;
    if (k9::ParseReportLengths(data, size, &lengths)) {
        // The 16-bit report count bounds every length; the report-ID byte is counted once.
        if (lengths.input < 0 || lengths.input > 0xFFFF + 1 || lengths.output < 0 ||
            lengths.output > 0xFFFF + 1)
            std::abort();
    }
    return 0;
}
