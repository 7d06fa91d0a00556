// The built program as a user starts it: a second start hands over to the first and exits 0
// without a window; a screenshot run writes the main window and exits 0.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "AppFixture.h"

namespace {

// This is the path of the built panel, fixed at compile time from K9_BINARY_DIR.
const QString kProgram = QStringLiteral(K9_BINARY_DIR "/src/k9panel");

class ProcessTest : public ::testing::Test {
  protected:
    // Each test gets its own data and runtime folders, so instances started by different tests
    // cannot find each other. The runtime folder is made owner-only, the mode the XDG base
    // directory rules ask of XDG_RUNTIME_DIR. The offscreen platform lets the panel run without a
    // display, and leak reports are turned off in the child processes.
    void SetUp() override {
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("K9_DATA_DIR"), m_data.path());
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    }

    void Start(QProcess& p, const QStringList& args) {
        p.setProcessEnvironment(m_env);
        // Standard error is kept apart from standard output because the tests search it for trace
        // lines.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(kProgram, args);
    }

    QTemporaryDir m_data;
    QTemporaryDir m_runtime;
    QProcessEnvironment m_env;
};

}  // namespace

TEST_F(ProcessTest, SecondStartActivatesTheFirstAndExitsZero) {
    QProcess first;
    Start(first, {QStringLiteral("--simulate"), QStringLiteral("--trace")});
    ASSERT_TRUE(first.waitForStarted(5000));
    QByteArray firstErr;
    // The first instance is up once its main window exists.
    ASSERT_TRUE(k9test::WaitFor(
        [&] {
            // readAllStandardError returns only what arrived since the last read, so the text is
            // accumulated across polls.
            firstErr += first.readAllStandardError();
            return firstErr.contains("CWindowSwitcher") || firstErr.contains("main window shown");
        },
        20000))
        << firstErr.constData();

    QProcess second;
    Start(second, {QStringLiteral("--simulate")});
    // The second start must end on its own with exit code 0, without reaching the point where it
    // prints its version.
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QByteArray secondErr = second.readAllStandardError();
    EXPECT_FALSE(secondErr.contains("ver:1.0.1")) << "the second start initialised itself";

    ASSERT_TRUE(k9test::WaitFor(
        [&] {
            firstErr += first.readAllStandardError();
            // The first instance must log that the later start activated it and must still be
            // running. It is then terminated so it does not outlive the test.
            return firstErr.contains("activated by a later start");
        },
        10000))
        << firstErr.constData();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(5000);
}

TEST_F(ProcessTest, ScreenshotWritesTheMainWindowAndExitsZero) {
    const QString png = m_data.path() + QStringLiteral("/shot.png");
    QProcess p;
    Start(p, {QStringLiteral("--simulate"), QStringLiteral("--screenshot"), png});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The written image must have the main window's 974 × 662 size.
    EXPECT_EQ(image.size(), QSize(974, 662));
}

TEST_F(ProcessTest, ASwitchWithoutItsValueIsRefused) {
    QProcess p;
    Start(p, {QStringLiteral("--simulate"), QStringLiteral("--screenshot")});
    ASSERT_TRUE(p.waitForFinished(20000));
    // A --screenshot with no path after it is rejected with exit code 2 and a message naming the
    // switch.
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("--screenshot needs a value"));
}
