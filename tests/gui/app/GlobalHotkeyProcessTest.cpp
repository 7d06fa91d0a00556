// The running panel on an X display of the test's own, with the simulated card: an effect hotkey
// pressed with xdotool selects its effect (the card receives 0x96 with {4, effect}); with the
// hotkey switch off the same key does nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/base/ProfileFile.h"
#include "support/PrivateXvfb.h"
#include "support/WaitFor.h"

namespace {

// The panel binary from the build tree; the tests run it as a separate process and read its
// standard error.
const QString kProgram = QStringLiteral(K9_BINARY_DIR "/src/k9panel");
// Stored as the HotKey value for kEffectButton in SetUp; the tests then press ctrl+alt+v with
// xdotool.
constexpr long kCtrlAltV = 0x30056;
// The settings key under "HotKey"; the panel's log line "effect hotkey 10005" names it when the
// key is caught.
constexpr int kEffectButton = 10005;

// True when a traced host frame "> 96 …" carries the triple {id, value} (count at byte 4, triples
// from byte 5).
bool TraceHasSetParam(const QByteArray& trace, int id, int value) {
    // Scans every traced line. Fields are counted after dropping the leading "> ", so field 0 is
    // "96" and field 4 holds the triple count.
    for (const QByteArray& line : trace.split('\n')) {
        if (!line.startsWith("> 96 ")) continue;
        const QList<QByteArray> hex = line.mid(2).trimmed().split(' ');
        // Shorter lines cannot hold a count and the start of a triple. Whether each whole triple
        // is present is checked in the loop bound.
        if (hex.size() < 6) continue;
        const int count = hex[4].toInt(nullptr, 16);
        // The loop stops at the stated count or at the first triple that runs past the end of the
        // line, whichever comes first.
        for (int i = 0; i < count && 5 + 3 * i + 2 < hex.size(); ++i) {
            const int tid = hex[5 + 3 * i].toInt(nullptr, 16);
            // The value is the low nibble of the triple's second byte above its third byte. For
            // example, "04 00 05" gives id 4 and value 5, and "05 01 2C" gives id 5 and value (1
            // << 8) | 0x2C = 300.
            const int tvalue =
                ((hex[6 + 3 * i].toInt(nullptr, 16) & 0x0F) << 8) | hex[7 + 3 * i].toInt(nullptr, 16);
            if (tid == id && tvalue == value) return true;
        }
    }
    return false;
}

class GlobalHotkeyProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both tools are optional on the machine, so the test is skipped rather than failed when
        // either is missing.
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "no xdotool";
        m_x = std::make_unique<k9test::PrivateXvfb>();
        if (!m_x->Available()) GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        // Qt expects XDG_RUNTIME_DIR to be accessible only by its owner and warns about anything
        // else.
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        k9::ProfileFile settings(m_data.filePath(QStringLiteral("NVK9MAXCFG.db")));
        ASSERT_TRUE(settings.CreateIfMissing());
        // The hotkey binding is shared by both tests. StartPanel writes the on/off switch
        // separately for each test.
        ASSERT_TRUE(settings.WriteInt(QStringLiteral("HotKey"), QString::number(kEffectButton), kCtrlAltV));
    }
    void TearDown() override {
        // Asks the panel to stop first, and kills it if it is still running after five seconds.
        // The private display is torn down only after that.
        if (m_panel.state() == QProcess::Running) {
            m_panel.terminate();
            if (!m_panel.waitForFinished(5000)) m_panel.kill();
        }
        m_x.reset();
    }

    void StartPanel(bool switchOn) {
        k9::ProfileFile mood(m_data.filePath(QStringLiteral("NVK9MAXMOODCFG.ini")));
        ASSERT_TRUE(mood.CreateIfMissing());
        ASSERT_TRUE(
            mood.WriteInt(QStringLiteral("Config"), QStringLiteral("EnableHotKey"), switchOn ? 1 : 0));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Forces the X11 platform and removes WAYLAND_DISPLAY, so the panel opens on the private
        // display where xdotool sends its keys.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_x->Display());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("K9_DATA_DIR"), m_data.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // Turns off AddressSanitizer leak checking in the panel process.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_panel.setProcessEnvironment(env);
        // --trace makes the panel write host frames to standard error, which is where
        // TraceHasSetParam looks for them.
        m_panel.start(kProgram, {QStringLiteral("--simulate"), QStringLiteral("--trace")});
        ASSERT_TRUE(m_panel.waitForStarted(5000));
        ASSERT_TRUE(WaitErr("main window shown", 30000)) << m_err.constData();
        // Requires the grab to go through Qt's X connection; the log must not report a connection
        // of its own.
        ASSERT_TRUE(m_err.contains("global hotkeys: X11 key grabs") && !m_err.contains("(own connection)"))
            << "the panel on xcb grabs through Qt's connection: " << m_err.constData();
    }
    bool WaitErr(const char* text, int ms) {
        return k9test::WaitFor(
            [&] {
                // Standard error is appended to m_err and never cleared, so output read by earlier
                // waits can still be searched later.
                m_err += m_panel.readAllStandardError();
                return m_err.contains(text);
            },
            ms);
    }

    std::unique_ptr<k9test::PrivateXvfb> m_x;
    QTemporaryDir m_data;
    QTemporaryDir m_runtime;
    QProcess m_panel;
    QByteArray m_err;
};

TEST_F(GlobalHotkeyProcess, HotkeySelectsTheEffectOnTheCard) {
    StartPanel(true);
    // Baseline: if the frame were already present before any key press, the check below would
    // prove nothing.
    ASSERT_FALSE(TraceHasSetParam(m_err, 4, 5));
    // The grab is made while the window comes up; press until the panel has it.
    ASSERT_TRUE(k9test::WaitFor(
        [&] {
            // Each pass presses the key once and then waits up to 500 ms for the log line. The
            // outer wait keeps pressing for up to 15 seconds, until the grab is in place.
            m_x->XdoTool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")});
            return WaitErr("effect hotkey 10005", 500);
        },
        15000))
        << m_err.constData();
    // The card frame can show up after the log line, so standard error is read again until the {4,
    // 5} triple appears.
    ASSERT_TRUE(k9test::WaitFor(
        [&] {
            m_err += m_panel.readAllStandardError();
            return TraceHasSetParam(m_err, 4, 5);
        },
        10000))
        << m_err.constData();
}

TEST_F(GlobalHotkeyProcess, NothingHappensWithTheSwitchOff) {
    StartPanel(false);
    // Three presses followed by a 1.5-second wait with no "effect hotkey" line. The frame check
    // also covers a press that reached the card without a log line.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_x->XdoTool({QStringLiteral("key"), QStringLiteral("ctrl+alt+v")}));
    EXPECT_FALSE(WaitErr("effect hotkey", 1500));
    EXPECT_FALSE(TraceHasSetParam(m_err, 4, 5)) << m_err.constData();
}

}  // namespace
