#pragma once
// A K9 Max made of umockdev parts, for tests of the real Linux paths: the USB device 2b53:0085
// with one HID child and hidraw node per interface in a umockdev testbed (sysfs, udev properties,
// /dev nodes, uevents). umockdev answers the report-descriptor ioctls of each node from the lengths
// given here; the node itself is a pty that umockdev creates, and a bridge moves whole reports
// between its far end and a CardSimulator, so CHidBase reads, writes and polls the node as it
// would a real hidraw node.
//
// The test program must run with libumockdev-preload.so loaded (CTest sets LD_PRELOAD; see the
// folder's CMakeLists.txt). Threads: construct, change and destroy on the test's main thread;
// umockdev answers ioctls on its own thread and each bridge runs two threads of its own.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace k9 {
class CardSimulator;
}

namespace k9test {

// Payload lengths of one HID interface (report-ID byte excluded; 0 = no such report).
struct Interface {
    int input = 64;
    int output = 64;
};

class ReportBridge;

class FakeCardBed {
  public:
    FakeCardBed();
    ~FakeCardBed();
    FakeCardBed(const FakeCardBed&) = delete;
    FakeCardBed& operator=(const FakeCardBed&) = delete;

    // True when the umockdev preload library is loaded (else nothing here can work).
    static bool PreloadActive();

    // Adds the card with one hidraw node per interface, in the order given (hidraw0 first), and
    // returns the nodes' sys paths. Sends no uevent.
    QStringList AddCard(const std::vector<Interface>& interfaces);
    // Connects the node to `card` (opened here; its report lengths are set from the interface).
    void Attach(const QString& syspath, std::shared_ptr<k9::CardSimulator> card);
    // "add" uevents for the card's nodes.
    void AnnounceCard();
    // "remove" uevents for the card's nodes, then the card leaves the testbed (bridges stopped).
    void UnplugCard();
    // The node's file in the testbed (for chmod).
    QString NodeFile(const QString& syspath) const;
    QString DevName(const QString& syspath) const;

  private:
    struct Node {
        QString syspath;
        QString devname;  // /dev/hidrawN
        Interface lengths;
        std::vector<uint8_t> descriptor;
    };
    static int OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    bool AnswerIoctl(UMockdevIoctlClient* client);

    UMockdevTestbed* m_bed = nullptr;
    UMockdevIoctlBase* m_handler = nullptr;
    QString m_usbPath;
    int m_nextNode = 0;
    int m_nextCard = 1;
    mutable std::mutex m_mutex;  // guards m_nodes (read by umockdev's ioctl thread)
    std::vector<Node> m_nodes;
    std::map<QString, std::unique_ptr<ReportBridge>> m_bridges;
};

// A HID report descriptor of one vendor collection with the given payload lengths.
std::vector<uint8_t> VendorDescriptor(int input, int output);

}  // namespace k9test
