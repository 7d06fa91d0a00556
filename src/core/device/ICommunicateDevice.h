#pragma once
// The byte device the device manager runs on: one report at a time in each direction. The HID
// transport (platform/HidBase) implements it over a hidraw node; the card simulator and test fakes
// implement it to replay reports.

#include <QString>
#include <cstdint>

namespace k9 {

class ICommunicateDevice {
  public:
    virtual ~ICommunicateDevice() = default;

    // True while the device is open for reading and writing.
    virtual bool IsOpen() const = 0;
    // Opens the device and learns its report lengths. False (logged) when already open, when the
    // device cannot be opened or when a report length is outside 1…128 (report-ID byte included).
    virtual bool OpenDevice() = 0;
    // Closes the device; lengths go back to 0. Safe when closed. Never called while a Read runs.
    virtual void CloseDevice() = 0;
    // Writes one output report holding `data` (1 … GetOutputLength() bytes, zero-padded). True when
    // the report was handed to the device; false (logged) on bad arguments, a closed device or an
    // I/O error (a removed device fails here). Callers serialise their writes.
    virtual bool Write(const uint8_t* data, int length) = 0;
    // Waits up to timeoutMs (−1 = no limit) for one input report. True with *data pointing to the
    // report's payload (the bytes after the report ID; at least kMaxReportLength bytes readable,
    // zero past the report), valid until the next Read. False on timeout, on CancelRead, on a
    // closed or removed device and on a malformed report. Only one thread reads.
    virtual bool Read(const uint8_t** data, int timeoutMs) = 0;
    // Makes a waiting Read return false at once; a Read that starts afterwards returns false at
    // once too (the wake-up is kept until a Read consumes it). Any thread.
    virtual void CancelRead() = 0;
    // Input / output report length minus the report-ID byte (−1 while closed).
    virtual int GetInputLength() const = 0;
    virtual int GetOutputLength() const = 0;
    virtual QString GetDevicePath() const = 0;
};

}  // namespace k9
