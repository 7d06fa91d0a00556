// k9ctl load-sound against the simulated card: the frames sent, the progress lines, and the
// refusals before the card is touched.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "unit/sound/SoundFixtures.h"

namespace k9 {
namespace {

// Same shape as in the other CLI tests: `code` stays -1 unless the process exited normally.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

class LoadSoundTest : public ::testing::Test {
  protected:
    // TMPDIR points at m_tmp, so any temporary files k9ctl makes while loading land in a folder
    // the tests can inspect for leftovers. The timeout is 120 s, longer than in the other CLI
    // tests.
    Result Run(QStringList args) {
        args.prepend(QStringLiteral("--simulate"));
        args << QStringLiteral("--data-dir") << m_dir.path();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(K9_BINARY_DIR "/src/k9ctl"), args);
        EXPECT_TRUE(p.waitForFinished(120000)) << args.join(QLatin1Char(' ')).toStdString();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // startsWith gives a bool that adds 0 or 1 for each line.
    static int Count(const QString& text, const QString& prefix) {
        int n = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) n += line.startsWith(prefix);
        return n;
    }

    // m_dir holds the input files and the data folder; m_tmp serves only as the child's TMPDIR.
    QTemporaryDir m_dir, m_tmp;
};

TEST_F(LoadSoundTest, LoadsAnMp3IntoTheChosenSlot) {
    const QString mp3 = m_dir.filePath(QStringLiteral("clip.mp3"));
    ASSERT_TRUE(k9test::MakeMp3(mp3, 44100, 2, 1.0));
    Result r = Run({QStringLiteral("--trace"), QStringLiteral("load-sound"), mp3, QStringLiteral("--slot"),
                    QStringLiteral("2"), QStringLiteral("--volume"), QStringLiteral("80")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Captures the byte count and the block count from the first line of stdout.
    const QRegularExpression ok(QStringLiteral("^ok: slot 2, (\\d+) bytes in (\\d+) blocks"));
    const auto match = ok.match(r.out);
    ASSERT_TRUE(match.hasMatch()) << r.out.toStdString();
    const int bytes = match.captured(1).toInt();
    const int blocks = match.captured(2).toInt();
    EXPECT_GT(bytes, 24000);  // about a second at 48 kHz, two samples a byte
    // Blocks hold 56 bytes, with the last one partly filled. For example, 24001 bytes gives (24001
    // + 55) / 56 = 429 blocks.
    EXPECT_EQ(blocks, (bytes + 55) / 56);
    // One start frame, then one "> B2" frame sent and one "< B3" frame received for each block.
    EXPECT_EQ(Count(r.err, QStringLiteral("> B0 00 00 00 02 ")), 1);
    EXPECT_EQ(Count(r.err, QStringLiteral("> B2 ")), blocks);
    EXPECT_EQ(Count(r.err, QStringLiteral("< B3 ")), blocks);
    // Not a terminal: plain progress lines, ending at 100 %.
    EXPECT_TRUE(r.err.contains(QStringLiteral("load-sound: 100% (%1/%1 bytes)").arg(bytes)));
    // A successful load leaves no temporary file behind.
    EXPECT_TRUE(k9test::LoaderTempFiles(m_tmp.path()).isEmpty());
}

// The built-in clips are compiled into k9ctl as into the panel.
TEST_F(LoadSoundTest, BuiltInClipLoadsFromTheProgramItself) {
    // --builtin takes a clip name instead of a file path.
    Result r = Run({QStringLiteral("load-sound"), QStringLiteral("--builtin"), QStringLiteral("DJ_BS"),
                    QStringLiteral("--slot"), QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("ok: slot 1, "))) << r.out.toStdString();
    EXPECT_TRUE(k9test::LoaderTempFiles(m_tmp.path()).isEmpty());
}

TEST_F(LoadSoundTest, RefusesBadArgumentsAndBadSounds) {
    const QString text = m_dir.filePath(QStringLiteral("text.mp3"));
    // A text file with an .mp3 name: the extension alone does not make it decodable, so it must
    // fail at decoding with exit 1.
    ASSERT_TRUE(k9test::WriteFile(text, "not a sound"));
    struct Case {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{QStringLiteral("load-sound"), text}, 2, "--slot"},
        {{QStringLiteral("load-sound"), text, QStringLiteral("--slot"), QStringLiteral("4")},
         2,
         "--slot must be"},
        {{QStringLiteral("load-sound"), text, QStringLiteral("--slot"), QStringLiteral("1"),
          QStringLiteral("--volume"), QStringLiteral("101")},
         2,
         "--volume must be"},
        {{QStringLiteral("load-sound"), QStringLiteral("--slot"), QStringLiteral("1")}, 2, "needs FILE"},
        {{QStringLiteral("load-sound"), m_dir.filePath(QStringLiteral("missing.mp3")),
          QStringLiteral("--slot"), QStringLiteral("1")},
         1,
         "cannot read"},
        {{QStringLiteral("load-sound"), QStringLiteral("--builtin"), QStringLiteral("DJ_NOSUCH"),
          QStringLiteral("--slot"), QStringLiteral("1")},
         1,
         "no built-in clip named DJ_NOSUCH"},
        {{QStringLiteral("load-sound"), text, QStringLiteral("--slot"), QStringLiteral("1")},
         1,
         "特效解码失败"},
    };
    // Each case must give its exit code and contain its message on stderr.
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << "\n"
                                  << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // Checked once after all the cases, including those that failed part way, so no failure path
    // may leave a temporary file.
    EXPECT_TRUE(k9test::LoaderTempFiles(m_tmp.path()).isEmpty());
}

}  // namespace
}  // namespace k9
