// The Linux paths to the card (libudev enumeration, the hotplug monitor, hidraw descriptor ioctls,
// reads and writes on the node) against a card faked with umockdev.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

#include "core/device/DeviceCommands.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/ICommDeviceMgmt.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/CardConnection.h"
#include "core/model/WorkSpace.h"
#include "integration/umockdev/FakeCardBed.h"
#include "platform/CardAccess.h"
#include "platform/DeviceNotification.h"
#include "platform/HidBase.h"
#include "platform/HidrawDeviceSource.h"
#include "sim/CardSimulator.h"
#include "support/WaitFor.h"
#include "ui/app/MainApp.h"
#include "ui/controls/AppMessageBox.h"

namespace k9 {
namespace {

using k9test::FakeCardBed;
using k9test::Interface;

// The card's other interfaces: media keys (input only) and a short vendor interface.
const Interface kKeys{2, 0};
const Interface kShort{16, 8};

class UmockdevTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FakeCardBed::PreloadActive())
            << "run under umockdev (LD_PRELOAD=libumockdev-preload.so.0), as ctest does";
        m_bed = std::make_unique<FakeCardBed>();
    }

    struct Run {
        int code = -1;
        QString out;
        QString err;
    };
    // Runs the built k9ctl in this testbed (it inherits the preload library and the testbed).
    Run K9ctl(const QStringList& args, bool withoutFileRights = false) {
        QProcess p;
        if (withoutFileRights) {
            // Root reads any node whatever its mode; drop the rights that let it, as a user has none.
            p.setChildProcessModifier([] {
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
            });
        }
        p.start(QStringLiteral(K9_BINARY_DIR "/src/k9ctl"),
                QStringList{QStringLiteral("--data-dir"), m_data.path()} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // The command bytes the card received (">") and sent ("<"), in order.
    static std::string Codes(const CardSimulator& card) {
        std::string codes;
        for (const auto& entry : card.Traffic()) {
            codes += (entry.fromHost ? "> " : "< ") +
                     QStringLiteral("%1 ").arg(entry.frame[0], 2, 16, QLatin1Char('0')).toStdString();
        }
        return codes;
    }
    // The session greeting and the state read (0x90, each answered by 0x91).
    static constexpr const char* kSessionStart = "> 90 < 91 > 90 < 91 ";

    std::unique_ptr<FakeCardBed> m_bed;
    QTemporaryDir m_data;
};

TEST_F(UmockdevTest, EnumerationFindsTheCardThroughLibudev) {
    const QStringList nodes = m_bed->AddCard({Interface{}});
    QStringList found;
    EXPECT_EQ(CHidBase::EnumDevices(&found, kK9VendorId, kK9ProductId), 1);
    EXPECT_EQ(found.join(QLatin1Char(' ')).toStdString(), nodes.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(CHidBase::EnumDevices(nullptr, kK9VendorId, 0x0086), 0);
}

TEST_F(UmockdevTest, ReportLengthsComeFromTheDescriptorIoctls) {
    const QStringList nodes = m_bed->AddCard({Interface{64, 64}, Interface{32, 40}});
    int input = 0, output = 0;
    ASSERT_TRUE(CHidBase::ProbeReportLengths(nodes[0], &input, &output));
    EXPECT_EQ(input, 65);
    EXPECT_EQ(output, 65);
    ASSERT_TRUE(CHidBase::ProbeReportLengths(nodes[1], &input, &output));
    EXPECT_EQ(input, 33);
    EXPECT_EQ(output, 41);
}

// The control interface is the one with whole-frame output reports, wherever the kernel put it.
TEST_F(UmockdevTest, ControlInterfaceIsChosenByReportLengthNotOrder) {
    struct Case {
        std::vector<Interface> interfaces;
        int control;
    };
    const Interface k64{64, 64};
    const Interface k40{40, 40};
    const Case cases[] = {
        {{k64, kKeys, kShort}, 0}, {{kKeys, k64, kShort}, 1}, {{kKeys, kShort, k64}, 2},
        {{kShort, k40, kKeys}, 1}, {{kKeys, kShort, k40}, 2},
    };
    for (const Case& c : cases) {
        m_bed.reset();  // one testbed at a time: the environment names only one
        m_bed = std::make_unique<FakeCardBed>();
        const QStringList nodes = m_bed->AddCard(c.interfaces);
        QStringList found;
        EXPECT_EQ(CHidBase::EnumDevices(&found, kK9VendorId, kK9ProductId), 1);
        EXPECT_EQ(found.join(QLatin1Char(' ')).toStdString(), nodes[c.control].toStdString());
    }
}

TEST_F(UmockdevTest, K9ctlInfoAndSetRunOverTheNode) {
    const QStringList nodes = m_bed->AddCard({kKeys, Interface{}, kShort});
    auto card = std::make_shared<CardSimulator>();
    card->SetFirmwareVersion(0x35);
    m_bed->Attach(nodes[1], card);

    Run info = K9ctl({QStringLiteral("info")});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("固件版本：V5.3"))) << info.out.toStdString();
    // Then the device information (0x92 → 0x93).
    EXPECT_EQ(Codes(*card).rfind(std::string(kSessionStart) + "> 92 < 93 ", 0), 0u) << Codes(*card);

    card->ClearTraffic();
    Run set = K9ctl({QStringLiteral("set"), QStringLiteral("EQ_1=150")});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_EQ(card->GetParam(15), 150);
}

TEST_F(UmockdevTest, UeventsConnectAndDisconnectTheCard) {
    CNvAudioProtocol protocol;
    CHidDeviceBuilder builder(std::make_unique<CHidrawDeviceSource>());
    ASSERT_TRUE(builder.CreateDeviceMgmt(&protocol));
    CWorkSpace workspace(
        &protocol, [&builder] { return builder.GetDeviceMgmt(); }, m_data.filePath(QStringLiteral("k9.ini")));
    CCardConnection connection(builder, workspace);
    connection.SetRemovalPauseMs(0);
    CDeviceNotification notification;
    notification.SetReceiver(&connection);
    ASSERT_TRUE(notification.Start());
    EXPECT_FALSE(connection.ConnectAtStart());  // nothing plugged in yet

    const QStringList nodes = m_bed->AddCard({kKeys, Interface{}});
    auto card = std::make_shared<CardSimulator>();
    m_bed->Attach(nodes[1], card);
    m_bed->AnnounceCard();
    ASSERT_TRUE(k9test::WaitFor([&] { return workspace.IsReady(); }, 10000));
    EXPECT_EQ(builder.GetCurrentPath(), nodes[1]);
    ASSERT_TRUE(k9test::WaitFor([&] { return Codes(*card).size() >= std::strlen(kSessionStart); }));
    EXPECT_EQ(Codes(*card).rfind(kSessionStart, 0), 0u) << Codes(*card);

    m_bed->UnplugCard();
    ASSERT_TRUE(k9test::WaitFor([&] { return !builder.GetDeviceMgmt()->IsConnected(); }, 10000));
    EXPECT_FALSE(workspace.IsReady());
    EXPECT_FALSE(workspace.IsSynchronised());
    notification.SetReceiver(nullptr);
}

// Root opens any node whatever its mode. For its lifetime this guard takes away the calling
// thread's rights to ignore file modes, as a user has none; they stay permitted and come back.
class WithoutFileRights {
  public:
    WithoutFileRights() { Set(false); }
    ~WithoutFileRights() { Set(true); }
    WithoutFileRights(const WithoutFileRights&) = delete;
    WithoutFileRights& operator=(const WithoutFileRights&) = delete;

  private:
    static void Set(bool on) {
        struct __user_cap_header_struct header {
            _LINUX_CAPABILITY_VERSION_3, 0
        };
        struct __user_cap_data_struct data[2]{};
        syscall(SYS_capget, &header, data);
        const uint32_t bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective =
            on ? (data[0].effective | (data[0].permitted & bits)) : (data[0].effective & ~bits);
        syscall(SYS_capset, &header, data);
    }
};

TEST_F(UmockdevTest, UnreadableNodeIsReportedWithTheRuleCommand) {
    const QStringList nodes = m_bed->AddCard({Interface{}});
    ASSERT_EQ(::chmod(m_bed->NodeFile(nodes[0]).toLocal8Bit().constData(), 0), 0);

    CHidrawDeviceSource source;
    QStringList found;
    {
        WithoutFileRights user;
        EXPECT_EQ(source.EnumDevices(&found, kK9VendorId, kK9ProductId), 0);
    }
    EXPECT_EQ(source.DeniedNodes(), QStringList{QStringLiteral("/dev/hidraw0")});
    const QString message = CardAccessMessage(source);
    EXPECT_TRUE(message.contains(QStringLiteral("没有权限"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("70-k9max.rules")));
    EXPECT_TRUE(message.contains(QStringLiteral("udevadm trigger")));

    Run run = K9ctl({QStringLiteral("info")}, true);
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("没有权限"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(UdevRuleCommand())) << run.err.toStdString();
}

}  // namespace
}  // namespace k9

namespace k9 {
namespace {

TEST_F(UmockdevTest, PanelSaysTheNodeIsClosedAndHowToOpenIt) {
    const QStringList nodes = m_bed->AddCard({Interface{}});
    ASSERT_EQ(::chmod(m_bed->NodeFile(nodes[0]).toLocal8Bit().constData(), 0), 0);
    QStringList messages;
    SetAppMessageBoxHook([&](QWidget*, const QString& text) { messages << text; });
    AppOptions options;
    options.singleInstance = false;
    options.language = QStringLiteral("cn");
    options.dataDir = m_data.path();
    auto app = std::make_unique<CMainApp>(options);
    {
        WithoutFileRights user;
        ASSERT_TRUE(app->InitInstance());
    }
    EXPECT_FALSE(app->IsCardConnected());
    ASSERT_TRUE(k9test::WaitFor([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(messages.first().contains(QStringLiteral("没有权限"))) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(UdevRuleCommand()));
    app->ExitInstance();
    app.reset();
    SetAppMessageBoxHook({});
}

}  // namespace
}  // namespace k9

namespace k9 {
namespace {

// The card plugged in only after the panel started, its node closed to this user: the arrival
// says so too, with the command that opens it, once.
TEST_F(UmockdevTest, PanelSaysTheNodeIsClosedWhenTheCardArrivesLater) {
    QStringList messages;
    SetAppMessageBoxHook([&](QWidget*, const QString& text) { messages << text; });
    AppOptions options;
    options.singleInstance = false;
    options.language = QStringLiteral("cn");
    options.dataDir = m_data.path();
    auto app = std::make_unique<CMainApp>(options);
    ASSERT_TRUE(app->InitInstance());
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty());  // no card yet: nothing to say

    const QStringList nodes = m_bed->AddCard({Interface{}});
    ASSERT_EQ(::chmod(m_bed->NodeFile(nodes[0]).toLocal8Bit().constData(), 0), 0);
    {
        WithoutFileRights user;
        m_bed->AnnounceCard();
        ASSERT_TRUE(k9test::WaitFor([&] { return !messages.isEmpty(); }, 10000));
    }
    EXPECT_FALSE(app->IsCardConnected());
    EXPECT_TRUE(messages.first().contains(QStringLiteral("没有权限"))) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(UdevRuleCommand()));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(messages.size(), 1);
    app->ExitInstance();
    app.reset();
    SetAppMessageBoxHook({});
}

}  // namespace
}  // namespace k9
