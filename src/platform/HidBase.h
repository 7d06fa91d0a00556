#pragma once
// CHidBase: the HID transport over a Linux hidraw node.
//
// One descriptor is opened read/write. Report lengths come from the report descriptor
// (HIDIOCGRDESC); lengths outside 1…128 bytes (report-ID byte included) are refused. Write sends
// exactly one output report (report-ID byte 0 in front, zero-padded). Read waits with poll() on the
// node and on an eventfd that CancelRead signals, so a reader is woken at once and an idle reader
// costs nothing. A device path is the udev sys path of the hidraw node (its /dev node is looked up
// on open) or a /dev path; tests may hand over an already open descriptor instead.
//
// Threads: Write from the senders (the device manager serialises them), Read from the receive
// thread only, CancelRead from any thread; Open/Close from the connecting thread while no Read
// runs (the device manager orders this).

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "core/device/DeviceCommands.h"
#include "core/device/ICommunicateDevice.h"
#include "platform/HidReportDescriptor.h"

namespace k9 {

class CHidBase : public ICommunicateDevice {
  public:
    explicit CHidBase(const QString& devicePath);
    // Adopts `fd` (owned from now on; OpenDevice takes it, CloseDevice closes it). Report lengths
    // of 0 are read from the descriptor with HIDIOCGRDESC; other values (report-ID byte included)
    // stand in for a descriptor, as a socketpair has none.
    CHidBase(int fd, const QString& devicePath, int inputReportLength, int outputReportLength);
    ~CHidBase() override;
    CHidBase(const CHidBase&) = delete;
    CHidBase& operator=(const CHidBase&) = delete;

    // Counts the card's control interfaces among the present hidraw nodes with the given ids
    // (libudev): a device has several HID interfaces (keys, audio controls ...), and only the one
    // whose output reports carry a whole frame (64 or 40 bytes) speaks the protocol, whatever
    // order the kernel numbered them in. The first 10 sys paths go to `paths` when given; the
    // count returned may be larger than 10. Nodes with the ids that this user may not open are
    // listed in `deniedNodes` (their /dev names) when given.
    static int EnumDevices(QStringList* paths, uint16_t vendorId, uint16_t productId,
                           QStringList* deniedNodes = nullptr);
    // The report lengths a hidraw node (sys path or /dev path) declares, read from its report
    // descriptor. False (logged) when the node cannot be opened or the descriptor read.
    static bool ProbeReportLengths(const QString& path, int* inputLength, int* outputLength);

    bool IsOpen() const override;
    bool OpenDevice() override;
    void CloseDevice() override;
    bool Write(const uint8_t* data, int length) override;
    bool Read(const uint8_t** data, int timeoutMs) override;
    void CancelRead() override;
    int GetInputLength() const override { return m_inputLength - 1; }
    int GetOutputLength() const override { return m_outputLength - 1; }
    QString GetDevicePath() const override { return m_path; }

  private:
    enum class ReadOutcome { kReport, kRetry, kFailed };

    bool OpenNode(int* fd);
    bool ReadLengths(int fd);
    static bool ReadDescriptorLengths(int fd, HidReportLengths* lengths);
    ReadOutcome ReadReport(int fd);

    QString m_path;
    int m_fd = -1;
    int m_cancelFd = -1;
    int m_adoptedFd = -1;        // a descriptor handed over at construction, until opened
    int m_givenInputLength = 0;  // lengths given with an adopted descriptor
    int m_givenOutputLength = 0;
    int m_inputLength = 0;  // bytes, report-ID byte included; 0 while closed
    int m_outputLength = 0;
    bool m_numbered = false;     // reports carry their id byte on read
    bool m_readFailing = false;  // a read failure was logged; the next success clears it
    std::array<uint8_t, kMaxReportLength> m_recvBuffer{};
    std::array<uint8_t, kMaxReportLength + 1> m_sendBuffer{};
};

}  // namespace k9
