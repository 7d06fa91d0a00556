/*
 * Implements the hidraw transport. Static helpers find the card: EnumDevices walks udev's hidraw
 * nodes, matches vendor and product through the HID parent, and keeps only nodes whose report
 * descriptor declares a control-sized output report. An instance resolves its path to a /dev node
 * or takes an adopted descriptor, reads report lengths and creates an eventfd; Write pads and
 * sends whole output reports, Read polls the node together with that eventfd, and ReadReport
 * checks each report's size before copying it into the receive buffer whose pointer Read hands
 * out.
 */
#include "platform/HidBase.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/base/Log.h"
#include "core/device/VidPid.h"
#include "platform/HidReportDescriptor.h"

namespace k9 {

namespace {

// Longer paths are cut with QString::left, both in the constructors and in the list EnumDevices
// returns.
constexpr int kMaxPathChars = 259;
constexpr int kWriteReadyBoundMs = 1000;  // a node that takes no output for this long is broken

// The /dev node of a hidraw sys path; other paths are used as they are.
QByteArray NodeOf(const QString& path) {
    // An empty result means the sys path has no /dev node or udev is unavailable; OpenNode and
    // ProbeReportLengths treat it as failure.
    if (!path.startsWith(QLatin1String("/sys/"))) return path.toLocal8Bit();
    QByteArray node;
    if (struct udev* u = udev_new()) {
        if (struct udev_device* device = udev_device_new_from_syspath(u, path.toLocal8Bit().constData())) {
            if (const char* devnode = udev_device_get_devnode(device)) node = devnode;
            udev_device_unref(device);
        }
        udev_unref(u);
    }
    return node;
}

// Vendor and product of a hidraw device from its HID parent ("HID_ID=0003:00002B53:00000085"),
// falling back to the HID device name inside the sys path.
bool IdsOf(struct udev_device* device, const QString& syspath, uint16_t* vid, uint16_t* pid) {
    struct udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
    const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    unsigned bus = 0;
    unsigned vendor = 0;
    unsigned product = 0;
    // Each field is hex: 0003:0000ABCD:00001234 gives bus 3, vendor 0xABCD and product 0x1234;
    // values wider than 16 bits are cut by the casts below.
    if (hidId && std::sscanf(hidId, "%x:%x:%x", &bus, &vendor, &product) == 3) {
        *vid = static_cast<uint16_t>(vendor);
        *pid = static_cast<uint16_t>(product);
        return true;
    }
    return ParseVidPid(syspath, vid, pid);
}

// The card speaks its protocol on the interface whose output reports hold a whole frame.
bool IsControlInterface(int outputPayload) { return outputPayload == 64 || outputPayload == 40; }

}  // namespace

CHidBase::CHidBase(const QString& devicePath) : m_path(devicePath.left(kMaxPathChars)) {}

CHidBase::CHidBase(int fd, const QString& devicePath, int inputReportLength, int outputReportLength)
    : m_path(devicePath.left(kMaxPathChars)),
      m_adoptedFd(fd),
      m_givenInputLength(inputReportLength),
      m_givenOutputLength(outputReportLength) {}

CHidBase::~CHidBase() {
    // An adopted descriptor that OpenDevice never took is closed here; once taken, m_adoptedFd is
    // -1 and CloseDevice owns it, so it is not closed twice.
    CloseDevice();
    if (m_adoptedFd >= 0) ::close(m_adoptedFd);
}

int CHidBase::EnumDevices(QStringList* paths, uint16_t vendorId, uint16_t productId,
                          QStringList* deniedNodes) {
    // Both lists are cleared first, so they only describe this enumeration, even when udev fails.
    if (paths) paths->clear();
    if (deniedNodes) deniedNodes->clear();
    struct udev* u = udev_new();
    if (!u) {
        K9_FAIL("udev_new failed");
        return 0;
    }
    int count = 0;
    struct udev_enumerate* enumerate = udev_enumerate_new(u);
    if (enumerate && udev_enumerate_add_match_subsystem(enumerate, "hidraw") >= 0 &&
        udev_enumerate_scan_devices(enumerate) >= 0) {
        struct udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            const char* syspath = udev_list_entry_get_name(entry);
            struct udev_device* device = udev_device_new_from_syspath(u, syspath);
            if (!device) continue;
            const QString path = QString::fromLocal8Bit(syspath);
            uint16_t vid = 0;
            uint16_t pid = 0;
            const char* devnode = udev_device_get_devnode(device);
            // Nodes without a /dev entry or with other ids are skipped unopened; a matching node
            // is opened briefly, in blocking mode, only to read its descriptor.
            if (devnode && IdsOf(device, path, &vid, &pid) && vid == vendorId && pid == productId) {
                // Like the interface probe on Windows: a node we may not open is not offered.
                const int fd = ::open(devnode, O_RDWR | O_CLOEXEC);
                if (fd >= 0) {
                    HidReportLengths lengths;
                    const bool control =
                        ReadDescriptorLengths(fd, &lengths) && IsControlInterface(lengths.output - 1);
                    ::close(fd);
                    if (control) {
                        // count grows for every control interface while paths stops at
                        // kMaxFoundDevices, so callers can tell that more cards exist than were
                        // listed.
                        if (paths && paths->size() < kMaxFoundDevices)
                            paths->append(path.left(kMaxPathChars));
                        ++count;
                    } else {
                        K9_TRACE("%s is not the card's control interface (output report %d bytes)", devnode,
                                 lengths.output);
                    }
                } else {
                    K9_FAIL("cannot open %s: %s", devnode, std::strerror(errno));
                    // Only permission errors mark a node as denied; other open errors are logged
                    // and the node is simply left out.
                    if (deniedNodes && (errno == EACCES || errno == EPERM))
                        deniedNodes->append(QString::fromLocal8Bit(devnode));
                }
            }
            udev_device_unref(device);
        }
    } else {
        K9_FAIL("hidraw enumeration failed");
    }
    if (enumerate) udev_enumerate_unref(enumerate);
    udev_unref(u);
    return count;
}

// The outputs keep their old values on failure; on success both include the report-ID byte.
bool CHidBase::ProbeReportLengths(const QString& path, int* inputLength, int* outputLength) {
    const QByteArray node = NodeOf(path);
    const int fd = node.isEmpty() ? -1 : ::open(node.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        K9_FAIL("cannot open %s: %s", qUtf8Printable(path), std::strerror(errno));
        return false;
    }
    HidReportLengths lengths;
    const bool ok = ReadDescriptorLengths(fd, &lengths);
    ::close(fd);
    if (ok) {
        *inputLength = lengths.input;
        *outputLength = lengths.output;
    }
    return ok;
}

bool CHidBase::IsOpen() const { return m_fd >= 0; }

// The node is opened non-blocking because Read and Write wait with poll and treat EAGAIN as not
// ready yet.
bool CHidBase::OpenNode(int* fd) {
    const QByteArray node = NodeOf(m_path);
    if (node.isEmpty()) {
        K9_FAIL("no device node for %s", qUtf8Printable(m_path));
        return false;
    }
    *fd = ::open(node.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (*fd < 0) {
        K9_FAIL("cannot open %s: %s", node.constData(), std::strerror(errno));
        return false;
    }
    return true;
}

bool CHidBase::ReadDescriptorLengths(int fd, HidReportLengths* lengths) {
    int size = 0;
    struct hidraw_report_descriptor descriptor {};
    // The size is checked before HIDIOCGRDESC because the kernel structure holds at most
    // HID_MAX_DESCRIPTOR_SIZE bytes.
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
        K9_FAIL("HIDIOCGRDESCSIZE failed.");
        return false;
    }
    descriptor.size = static_cast<uint32_t>(size);
    if (::ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) {
        K9_FAIL("HIDIOCGRDESC failed.");
        return false;
    }
    if (!ParseReportLengths(descriptor.value, descriptor.size, lengths)) {
        K9_FAIL("malformed report descriptor.");
        return false;
    }
    return true;
}

bool CHidBase::ReadLengths(int fd) {
    HidReportLengths lengths;
    if (!ReadDescriptorLengths(fd, &lengths)) return false;
    m_inputLength = lengths.input;
    m_outputLength = lengths.output;
    m_numbered = lengths.numbered;
    return true;
}

bool CHidBase::OpenDevice() {
    // A second OpenDevice on an open object fails rather than replacing the descriptor.
    if (m_fd >= 0) {
        K9_FAIL("One device is already opened.");
        return false;
    }
    int fd = -1;
    if (m_adoptedFd >= 0) {
        fd = m_adoptedFd;
        // The adopted descriptor is consumed once: a failure below closes it, and a later
        // OpenDevice opens the path instead.
        m_adoptedFd = -1;
    } else if (!OpenNode(&fd)) {
        return false;
    }
    bool ok = true;
    // Lengths given with an adopted descriptor replace the descriptor entirely, and reports are
    // then taken as unnumbered.
    if (m_givenInputLength > 0 || m_givenOutputLength > 0) {
        m_inputLength = m_givenInputLength;
        m_outputLength = m_givenOutputLength;
        m_numbered = false;
    } else {
        ok = ReadLengths(fd);
    }
    if (ok && (m_inputLength < 1 || m_inputLength > kMaxReportLength || m_outputLength < 1 ||
               m_outputLength > kMaxReportLength)) {
        K9_FAIL("invalide device report byte length.");
        ok = false;
    }
    if (ok) {
        // Non-blocking, so Read's drain of the cancel counter can never hang.
        m_cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_cancelFd < 0) {
            K9_FAIL("eventfd failed: %s", std::strerror(errno));
            ok = false;
        }
    }
    if (!ok) {
        ::close(fd);
        m_inputLength = 0;
        m_outputLength = 0;
        return false;
    }
    m_fd = fd;
    // A fresh open forgets earlier read failures, so the next one is logged again.
    m_readFailing = false;
    return true;
}

void CHidBase::CloseDevice() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_cancelFd >= 0) ::close(m_cancelFd);
    m_fd = -1;
    m_cancelFd = -1;
    // Zero lengths make GetInputLength and GetOutputLength return -1 while closed and make every
    // Write fail its length check.
    m_inputLength = 0;
    m_outputLength = 0;
}

bool CHidBase::Write(const uint8_t* data, int length) {
    // length counts payload only: with a 65-byte output report at most 64 bytes fit, and the rest
    // of the report is zero-filled.
    if (!data || length <= 0 || length > m_outputLength - 1) {
        K9_FAIL("invalide parameter.");
        return false;
    }
    if (m_fd < 0) {
        K9_FAIL("Please OpenDevice before Write.");
        return false;
    }
    m_sendBuffer.fill(0);
    std::memcpy(&m_sendBuffer[1], data, static_cast<size_t>(length));  // byte 0: report ID 0
    for (;;) {
        // The whole report is written every time, even for a shorter payload; anything less than
        // the full length fails.
        const ssize_t written = ::write(m_fd, m_sendBuffer.data(), static_cast<size_t>(m_outputLength));
        if (written == m_outputLength) return true;
        if (written >= 0) {
            K9_FAIL("short write %zd of %d bytes", written, m_outputLength);
            return false;
        }
        if (errno == EINTR) continue;
        // A full queue gets up to kWriteReadyBoundMs to drain; a poll that times out or fails
        // falls through to the error log below.
        if (errno == EAGAIN) {
            struct pollfd out {
                m_fd, POLLOUT, 0
            };
            if (::poll(&out, 1, kWriteReadyBoundMs) > 0 && (out.revents & POLLOUT)) continue;
        }
        K9_FAIL("error code %d (%s)", errno, std::strerror(errno));
        return false;
    }
}

CHidBase::ReadOutcome CHidBase::ReadReport(int fd) {
    uint8_t raw[kMaxReportLength * 2];  // room to recognise an oversized report
    const ssize_t n = ::read(fd, raw, sizeof raw);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return ReadOutcome::kRetry;  // woken without a report
    if (n <= 0) {
        // m_readFailing keeps a run of failures from logging more than once.
        if (!m_readFailing) K9_FAIL("read failed: %s", n == 0 ? "end of file" : std::strerror(errno));
        m_readFailing = true;
        return ReadOutcome::kFailed;
    }
    const uint8_t* payload = raw;
    ssize_t size = n;
    if (m_numbered) {  // the node hands numbered reports over with their id in front
        ++payload;
        --size;
    }
    // Example: m_inputLength 65 expects 64 payload bytes. An unnumbered report must be exactly 64;
    // a numbered one may be shorter, and the zero fill below pads its tail.
    const int expected = m_inputLength - 1;
    if (size > expected || (!m_numbered && size < expected)) {
        K9_FAIL("malformed report: %zd bytes, expected %d", size, expected);
        return ReadOutcome::kFailed;
    }
    m_recvBuffer.fill(0);
    std::memcpy(m_recvBuffer.data(), payload, static_cast<size_t>(size));
    m_readFailing = false;
    return ReadOutcome::kReport;
}

bool CHidBase::Read(const uint8_t** data, int timeoutMs) {
    if (m_fd < 0) {
        K9_FAIL("Please OpenDevice before Read.");
        return false;
    }
    using Clock = std::chrono::steady_clock;
    // A negative timeout waits without limit; otherwise the remaining time is recomputed on each
    // pass, so retries after EINTR or an empty read never stretch the total wait past the
    // deadline.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        struct pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_cancelFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            K9_FAIL("poll failed: %s", std::strerror(errno));
            return false;
        }
        // A pending cancel wins even when a report is ready too, and reading the eventfd resets
        // its counter, so the next Read is not cancelled as well.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t drained = ::read(m_cancelFd, &count, sizeof count);
            return false;
        }
        if (ready == 0) return false;  // timed out
        // The pointer handed out stays valid only until the next report overwrites m_recvBuffer.
        if (fds[0].revents & POLLIN) {
            const ReadOutcome outcome = ReadReport(m_fd);
            if (outcome == ReadOutcome::kRetry) continue;
            if (outcome == ReadOutcome::kFailed) return false;
            *data = m_recvBuffer.data();
            return true;
        }
        // An error, hang-up or invalid descriptor without input is treated as the device having
        // gone.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            if (!m_readFailing) K9_FAIL("device removed or failing: %s", qUtf8Printable(m_path));
            m_readFailing = true;
            return false;
        }
    }
}

// Adds 1 to the eventfd counter: several cancels fold into one, and a cancel made while no Read
// waits makes the next Read return false at once.
void CHidBase::CancelRead() {
    if (m_cancelFd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_cancelFd, &one, sizeof one);
}

}  // namespace k9
