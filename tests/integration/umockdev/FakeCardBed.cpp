/*
 * Builds a fake USB card in a umockdev testbed. AddCard writes the device records for a USB device
 * with one interface, HID device and hidraw node per Interface, stores a report descriptor for
 * each node in m_nodes, and routes the node's ioctls to AnswerIoctl, which answers the
 * descriptor-size and descriptor requests from that record. Attach joins a node's pty to a
 * CardSimulator through a ReportBridge, whose two threads carry output reports to the simulator
 * and input reports back. AnnounceCard and UnplugCard send the add and remove uevents. m_nodes is
 * shared with umockdev's ioctl thread and is read or swapped only under m_mutex. The usual order
 * is AddCard, Attach for each node, AnnounceCard, then UnplugCard or destruction.
 */
#include "integration/umockdev/FakeCardBed.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "sim/CardSimulator.h"

namespace k9test {

// A fixed collection header comes first, then an input item only when input > 0 and an output item
// only when output > 0, each carrying its length in a single byte, then the closing byte;
// Interface{64, 0} gives the header, one input item and the end byte.
std::vector<uint8_t> VendorDescriptor(int input, int output) {
    std::vector<uint8_t> d = {0x06, 0x00, 0xFF,                           // usage page: vendor defined
                              0x09, 0x01,                                 // usage 1
                              0xA1, 0x01,                                 // collection: application
                              0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};  // bytes 0…255
    if (input > 0) d.insert(d.end(), {0x95, uint8_t(input), 0x09, 0x01, 0x81, 0x02});
    if (output > 0) d.insert(d.end(), {0x95, uint8_t(output), 0x09, 0x01, 0x91, 0x02});
    d.push_back(0xC0);
    return d;
}

// Moves reports between a node's pty and a CardSimulator. The pty is a byte stream; reports keep
// their borders because the host's reads need a whole report (VMIN) and the next report is only
// written once the host has taken the last one.
class ReportBridge {
  public:
    ReportBridge(int master, Interface lengths, std::shared_ptr<k9::CardSimulator> card)
        : m_master(master), m_lengths(lengths), m_card(std::move(card)) {
        // TIOCGPTPEER opens the pty's far end, the side the host program reads, so that ToHost can
        // ask how many bytes still wait there; on failure m_peer stays negative and ToHost skips
        // its waiting.
        m_peer = ::ioctl(m_master, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        struct termios tio {};
        ::tcgetattr(m_master, &tio);
        ::cfmakeraw(&tio);
        // Raw mode passes bytes unaltered, and a VMIN of the input length makes a read on the node
        // return only once a whole input report is buffered.
        tio.c_cc[VMIN] = static_cast<cc_t>(lengths.input);
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(m_master, TCSANOW, &tio);
        ::tcflush(m_master, TCIOFLUSH);
        // The eventfd is the only thing that wakes FromHost's poll, which has no timeout.
        m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // The simulator learns its lengths and is opened before either thread starts calling Read
        // or Write on it.
        m_card->SetReportLengths(lengths.input, lengths.output);
        m_card->OpenDevice();
        m_fromHost = std::thread([this] { FromHost(); });
        m_toHost = std::thread([this] { ToHost(); });
    }
    // The order matters: clear the flag, wake the poll through the eventfd, unblock a pending Read
    // with CancelRead, then join both threads. Only after that is the device closed, so no thread
    // still uses it.
    ~ReportBridge() {
        m_running = false;
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_stop, &one, sizeof one);
        m_card->CancelRead();
        m_fromHost.join();
        m_toHost.join();
        m_card->CloseDevice();
        ::close(m_stop);
        if (m_peer >= 0) ::close(m_peer);
    }
    ReportBridge(const ReportBridge&) = delete;
    ReportBridge& operator=(const ReportBridge&) = delete;

  private:
    // Output reports: report-ID byte 0, then the payload.
    void FromHost() {
        // One output report is the payload plus its report-ID byte, so an output length of 64
        // reads as 65 bytes, and the ID byte is dropped before Write.
        const size_t report = size_t(m_lengths.output) + 1;
        QByteArray pending;
        while (m_running) {
            struct pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stop, POLLIN, 0}};
            // A poll error or a signal on the stop eventfd ends the thread.
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) break;
            char buf[512];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            // A failed or empty read is ignored, and the loop polls again.
            if (n <= 0) continue;
            pending.append(buf, n);
            // The pty may deliver part of a report or several reports in one read; pending
            // collects the bytes, and only whole reports go to the card, with any remainder kept
            // for the next read.
            while (size_t(pending.size()) >= report) {
                m_card->Write(reinterpret_cast<const uint8_t*>(pending.constData()) + 1, m_lengths.output);
                pending.remove(0, qsizetype(report));
            }
        }
    }
    void ToHost() {
        while (m_running) {
            const uint8_t* data = nullptr;
            // A Read that returns false, with a wait of 20, loops back so that m_running is
            // checked again.
            if (!m_card->Read(&data, 20)) continue;
            if (!m_running) break;
            // One report at a time: wait until the host has read the previous one.
            for (int waited = 0; m_running && waited < 2000; ++waited) {
                int queued = 0;
                if (m_peer < 0 || ::ioctl(m_peer, FIONREAD, &queued) < 0 || queued == 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Writes exactly the input length from the simulator's buffer, with no report-ID byte
            // added.
            [[maybe_unused]] ssize_t n = ::write(m_master, data, size_t(m_lengths.input));
        }
    }

    int m_master;
    int m_peer = -1;
    int m_stop = -1;
    Interface m_lengths;
    std::shared_ptr<k9::CardSimulator> m_card;
    // Read by both threads and cleared by the destructor before it wakes them.
    std::atomic<bool> m_running{true};
    std::thread m_fromHost;
    std::thread m_toHost;
};

bool FakeCardBed::PreloadActive() {
    // True only when LD_PRELOAD contains the umockdev preload library's name.
    return QByteArray(qgetenv("LD_PRELOAD")).contains("libumockdev-preload");
}

FakeCardBed::FakeCardBed() {
    m_bed = umockdev_testbed_new();
    m_handler = umockdev_ioctl_base_new();
    // this is passed as user data, and OnIoctl casts it back to reach AnswerIoctl.
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&FakeCardBed::OnIoctl), this);
}

FakeCardBed::~FakeCardBed() {
    // The bridges are destroyed first, so their threads are joined before the ioctl hooks are
    // detached and the testbed is released.
    m_bridges.clear();
    for (const Node& node : m_nodes)
        umockdev_testbed_detach_ioctl(m_bed, node.devname.toUtf8().constData(), nullptr);
    g_object_unref(m_handler);
    g_object_unref(m_bed);
}

QStringList FakeCardBed::AddCard(const std::vector<Interface>& interfaces) {
    // Card numbers start at 1 and are used in the USB path. Node numbers keep counting across
    // cards, so hidraw names stay unique: after a first card with two interfaces, the next card's
    // first node is hidraw2.
    const int card = m_nextCard++;
    const QString usb = QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-%1").arg(card);
    QString text = QStringLiteral(
                       "P: %1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: PRODUCT=2b53/85/100\n"
                       "A: idVendor=2b53\nA: idProduct=0085\nA: product=K9 Max\n\n")
                       .arg(usb);
    QStringList syspaths;
    std::vector<Node> added;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        const int number = m_nextNode++;
        const QString intf = QStringLiteral("%1/1-%2:1.%3").arg(usb).arg(card).arg(i);
        // The HID directory takes node + 1 in four-digit hexadecimal, so node 9 gives 000A.
        const QString hid =
            QStringLiteral("%1/0003:2B53:0085.%2").arg(intf).arg(number + 1, 4, 16, QLatin1Char('0'));
        const QString raw = QStringLiteral("%1/hidraw/hidraw%2").arg(hid).arg(number);
        text +=
            QStringLiteral("P: %1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=%2\n\n")
                .arg(intf)
                .arg(i, 2, 10, QLatin1Char('0'));
        text +=
            QStringLiteral(
                "P: %1\nE: SUBSYSTEM=hid\nE: HID_ID=0003:00002B53:00000085\nE: HID_NAME=Nuvora K9 Max\n\n")
                .arg(hid);
        text += QStringLiteral(
                    "P: %1\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw%2\nA: dev=241:%2\nN: hidraw%2\n\n")
                    .arg(raw)
                    .arg(number);
        Node node{QStringLiteral("/sys") + raw, QStringLiteral("/dev/hidraw%1").arg(number), interfaces[i],
                  VendorDescriptor(interfaces[i].input, interfaces[i].output)};
        syspaths << node.syspath;
        added.push_back(std::move(node));
    }
    GError* error = nullptr;
    // Any refusal by the testbed is fatal to the test program.
    if (!umockdev_testbed_add_from_string(m_bed, text.toUtf8().constData(), &error)) {
        qFatal("umockdev refused the card: %s", error ? error->message : "?");
    }
    {
        // The nodes are published under the lock before their ioctls are attached, so the first
        // ioctl already finds its descriptor.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Node& node : added) m_nodes.push_back(std::move(node));
    }
    for (const QString& path : syspaths) {
        if (!umockdev_testbed_attach_ioctl(m_bed, DevName(path).toUtf8().constData(), m_handler, &error))
            qFatal("umockdev cannot take the ioctls of %s: %s", qPrintable(path),
                   error ? error->message : "?");
    }
    // Each call overwrites this path, so AnnounceCard and UnplugCard act on the card added last.
    m_usbPath = QStringLiteral("/sys") + usb;
    return syspaths;
}

void FakeCardBed::Attach(const QString& syspath, std::shared_ptr<k9::CardSimulator> card) {
    // An unknown syspath leaves the default lengths of 64 and 64.
    Interface lengths;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Node& node : m_nodes) {
            if (node.syspath == syspath) lengths = node.lengths;
        }
    }
    const int master = umockdev_testbed_get_dev_fd(m_bed, DevName(syspath).toUtf8().constData());
    if (master < 0) qFatal("umockdev made no pty for %s", qPrintable(syspath));
    // Assigning replaces any earlier bridge for the same node, and destroying that bridge stops
    // its threads.
    m_bridges[syspath] = std::make_unique<ReportBridge>(master, lengths, std::move(card));
}

void FakeCardBed::AnnounceCard() {
    // The USB device is announced first, then each hidraw node.
    umockdev_testbed_uevent(m_bed, m_usbPath.toUtf8().constData(), "add");
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Node& node : m_nodes) umockdev_testbed_uevent(m_bed, node.syspath.toUtf8().constData(), "add");
}

void FakeCardBed::UnplugCard() {
    // The bridges stop before the nodes go, so no thread still moves reports through a removed
    // node.
    m_bridges.clear();
    std::vector<Node> nodes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After the swap, AnswerIoctl no longer finds these nodes and declines their ioctls.
        nodes.swap(m_nodes);
    }
    for (const Node& node : nodes) {
        umockdev_testbed_uevent(m_bed, node.syspath.toUtf8().constData(), "remove");
        umockdev_testbed_detach_ioctl(m_bed, node.devname.toUtf8().constData(), nullptr);
    }
    umockdev_testbed_uevent(m_bed, m_usbPath.toUtf8().constData(), "remove");
    // Nodes get their remove uevents and lose their ioctl hook before the parent USB device is
    // announced as removed and taken out of the testbed.
    umockdev_testbed_remove_device(m_bed, m_usbPath.toUtf8().constData());
}

QString FakeCardBed::DevName(const QString& syspath) const {
    // Uses the last path segment, so ".../hidraw/hidraw3" becomes "/dev/hidraw3".
    return QStringLiteral("/dev/") + syspath.section(QLatin1Char('/'), -1);
}

QString FakeCardBed::NodeFile(const QString& syspath) const {
    gchar* root = umockdev_testbed_get_root_dir(m_bed);
    const QString file = QString::fromUtf8(root) + DevName(syspath);
    g_free(root);
    return file;
}

int FakeCardBed::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    // TRUE tells umockdev that the ioctl was handled here. FALSE leaves it to umockdev.
    return static_cast<FakeCardBed*>(self)->AnswerIoctl(client) ? TRUE : FALSE;
}

// Copies the node's descriptor under the lock, then answers without holding it. An unknown node or
// any request other than the two descriptor ioctls returns false.
bool FakeCardBed::AnswerIoctl(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    const QString devnode = QString::fromUtf8(umockdev_ioctl_client_get_devnode(client));
    std::vector<uint8_t> descriptor;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Node& node : m_nodes) {
            if (node.devname == devnode) descriptor = node.descriptor;
        }
    }
    if (descriptor.empty()) return false;
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (request == HIDIOCGRDESCSIZE) {
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), nullptr);
        if (!data) return false;
        const int size = int(descriptor.size());
        // The descriptor size is written as an int into the caller's buffer.
        std::memcpy(data->data, &size, sizeof size);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(data);
        return true;
    }
    if (request == HIDIOCGRDESC) {
        UMockdevIoctlData* data =
            umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), nullptr);
        if (!data) return false;
        auto* out = reinterpret_cast<hidraw_report_descriptor*>(data->data);
        // A caller buffer smaller than the descriptor gets EINVAL and nothing is copied. The call
        // still counts as handled.
        if (out->size < descriptor.size()) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
        } else {
            std::memcpy(out->value, descriptor.data(), descriptor.size());
            umockdev_ioctl_client_complete(client, 0, 0);
        }
        g_object_unref(data);
        return true;
    }
    return false;
}

}  // namespace k9test
