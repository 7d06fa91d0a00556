// `k9ctl firmware` against the simulated card and the simulated cloud service.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Holds one k9ctl run. `code` keeps -1 unless the process exits normally, so a crashed or hung run
// fails the exit-code checks instead of passing on a stray value.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

class K9ctlFirmwareTest : public ::testing::Test {
  protected:
    // Puts --simulate first and --data-dir with this test's temporary folder last, so every run of
    // one test shares one private data folder and no real card is touched. A run that outlasts 60
    // s is reported as a failure, but whatever it printed is still read and returned.
    Result Run(QStringList args) {
        args.prepend(QStringLiteral("--simulate"));
        args << QStringLiteral("--data-dir") << m_dir.path();
        QProcess p;
        p.start(QStringLiteral(K9_BINARY_DIR "/src/k9ctl"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        // QProcess::exitCode is only meaningful after a normal exit, hence the -1 for a crash.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Made fresh for each test and removed with the fixture, so nothing saved by one test reaches
    // another.
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(K9ctlFirmwareTest, CheckPrintsTheCardsAndTheServicesVersions) {
    // --json is given before the subcommand, as a global option.
    const Result r = Run({QStringLiteral("--json"), QStringLiteral("firmware"), QStringLiteral("check")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("firmware")).toString(), QStringLiteral("2.1"));
    EXPECT_EQ(o.value(QStringLiteral("hardware")).toString(), QStringLiteral("1.0"));
    EXPECT_EQ(o.value(QStringLiteral("latest")).toString(), QStringLiteral("2.2"));
    // The simulated service lists 2.2 while the simulated card reports 2.1, so an upgrade is
    // expected to be offered.
    EXPECT_TRUE(o.value(QStringLiteral("upgradeOffered")).toBool());
}

TEST_F(K9ctlFirmwareTest, UpgradeRunsTheStepsWithProgress) {
    const Result r = Run({QStringLiteral("firmware"), QStringLiteral("upgrade")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The final result goes to stdout, while the step messages and the percentage go to stderr.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("升级完成"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("正在写入固件V2.2..."))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("100%")));
}

TEST_F(K9ctlFirmwareTest, ABrokenPackageFileIsRefusedWithItsMessage) {
    const QString path = m_dir.filePath(QStringLiteral("broken.zip"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Starts with the four-byte ZIP local file header signature followed by plain text, so the
    // file looks like an archive only by its first bytes.
    f.write("PK\x03\x04 not really an archive");
    f.close();
    const Result r =
        Run({QStringLiteral("firmware"), QStringLiteral("upgrade"), QStringLiteral("--package"), path});
    // Exit 1 marks a command that parsed but failed; the usage errors below use 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("打开压缩文件失败"))) << r.err.toStdString();
}

TEST_F(K9ctlFirmwareTest, WrongArgumentsAreUsageErrors) {
    // No subcommand, an unknown subcommand and --package given to check are usage errors (2). A
    // --package file that does not exist parses but fails (1).
    EXPECT_EQ(Run({QStringLiteral("firmware")}).code, 2);
    EXPECT_EQ(Run({QStringLiteral("firmware"), QStringLiteral("flash")}).code, 2);
    EXPECT_EQ(Run({QStringLiteral("firmware"), QStringLiteral("check"), QStringLiteral("--package"),
                   QStringLiteral("x")})
                  .code,
              2);
    EXPECT_EQ(Run({QStringLiteral("firmware"), QStringLiteral("upgrade"), QStringLiteral("--package"),
                   m_dir.filePath(QStringLiteral("missing.zip"))})
                  .code,
              1);
}
