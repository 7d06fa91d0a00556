// A settings file that does not read as the format is never lost: its bytes are copied aside
// before the first rewrite, the log says so and the handler hears of it once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/base/Log.h"
#include "core/base/ProfileDamage.h"
#include "core/base/ProfileFile.h"

using k9::ProfileDamage;
using k9::ProfileFile;
using k9::ProfileFormatDamage;
using k9::SetProfileDamageHandler;

namespace {

// Builds raw UTF-16 bytes from the string's code units in host byte order (UTF-16LE on
// little-endian machines), with the FF FE byte-order mark in front unless bom is false.
QByteArray Utf16(const QString& s, bool bom = true) {
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    return out + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Returns an empty array when the file cannot be opened, so a missing copy never compares equal to
// non-empty expected bytes.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT inside a void helper only returns from this helper, not from the calling test.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The seed is fixed, so every run and every caller gets the same bytes for a given n.
QByteArray RandomBytes(int n) {
    QRandomGenerator gen(18);
    QByteArray out(n, '\0');
    for (char& c : out) c = char(gen.bounded(256));
    return out;
}

// One sample file: its bytes and the reason ProfileFormatDamage is expected to give. An empty
// reason marks a file that reads as the format.
struct Case {
    const char* name;
    QByteArray bytes;
    const char* reason;  // empty: reads as the format
};

std::vector<Case> Cases() {
    const QString ini = QStringLiteral("[Settings]\r\nCloseBtnOperation=1\r\n");
    // Bytes 01 D8 form the code unit D801, a high surrogate, and it is followed by 'x' instead of
    // a low surrogate.
    QByteArray loneHigh = Utf16(QStringLiteral("[Settings]\r\nName="));
    loneHigh += QByteArray("\x01\xD8", 2) + Utf16(QStringLiteral("x\r\n"), false);
    // In the cases below, "cut mid-line" drops the last 8 bytes, which are the four units
    // "=1\r\n", leaving "CloseBtnOperation" with no line end. "odd byte count" drops a single
    // byte. "bad UTF-8" has C3 followed by 28, which is not a continuation byte.
    return {
        {"random bytes", RandomBytes(20 * 1024), "not UTF-16LE text"},
        {"UTF-16 without its mark", Utf16(ini, false), "not UTF-16LE text"},
        {"odd byte count", Utf16(ini).left(Utf16(ini).size() - 1), "odd UTF-16 byte count"},
        {"broken surrogate", loneHigh, "broken UTF-16 surrogate"},
        {"cut mid-line", Utf16(ini).left(Utf16(ini).size() - 8), "last line cut short"},
        {"NUL characters", Utf16(QStringLiteral("[Settings]\r\nA=") + QChar(0) + QStringLiteral("\r\n")),
         "control characters"},
        {"bad UTF-8", QByteArray("\xEF\xBB\xBF[S]\r\nA=\xC3\x28\r\n"), "undecodable UTF-8"},
        {"UTF-16 with its mark", Utf16(ini), ""},
        {"bare mark", QByteArray("\xFF\xFE", 2), ""},
        {"empty", QByteArray(), ""},
        {"ANSI with a local code page", QByteArray("[Settings]\r\nName=\xC4\xE3\xBA\xC3\r\n"), ""},
    };
}

// The fixture installs a damage handler that records reports and a log observer that counts lines
// carrying the damage message; TearDown removes both so later tests start without them.
class ProfileDamageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("NVK9MAXCFG.db"));
        // The handler is global state, so TearDown clears it rather than leaving it pointing at a
        // destroyed fixture.
        SetProfileDamageHandler([this](const ProfileDamage& d) { m_reports.push_back(d); });
        m_log = k9::AddLogObserver([this](int, const std::string& line) {
            // Only the damage line is counted, so other log output cannot disturb the expected
            // count of one.
            if (line.find("does not read as a settings file") != std::string::npos) ++m_logLines;
        });
    }
    void TearDown() override {
        k9::RemoveLogObserver(m_log);
        SetProfileDamageHandler({});
    }
    // Lists the kept copies, which are named after the settings file with a ".damaged-" suffix.
    QStringList Copies() const {
        return QDir(m_dir.path()).entryList({QStringLiteral("NVK9MAXCFG.db.damaged-*")}, QDir::Files);
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::vector<ProfileDamage> m_reports;
    int m_log = 0;
    int m_logLines = 0;
};

TEST_F(ProfileDamageTest, FormatDamageNamesWhatIsWrong) {
    for (const Case& c : Cases()) {
        EXPECT_EQ(ProfileFormatDamage(c.bytes), QString::fromUtf8(c.reason)) << c.name;
    }
    // A real file written by Windows must also read as the format.
    QFile fixture(QStringLiteral(K9_FIXTURES "/base/windows_settings.db"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ProfileFormatDamage(fixture.readAll()).isEmpty());
}

TEST_F(ProfileDamageTest, DamagedFileIsKeptBeforeTheFirstRewriteAndToldOnce) {
    for (const Case& c : Cases()) {
        // Only damaged cases are run here. For each case the copies, the reports and the log count
        // are reset, so each case is judged alone.
        if (!*c.reason) continue;
        SCOPED_TRACE(c.name);
        for (const QString& name : Copies()) QFile::remove(m_dir.filePath(name));
        m_reports.clear();
        m_logLines = 0;
        WriteAll(m_path, c.bytes);

        ProfileFile file(m_path);
        (void)file.GetInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 1);
        // A read alone is enough to make the copy. There must be exactly one, named with an
        // eight-digit and a six-digit group, and it must hold the original bytes.
        ASSERT_EQ(Copies().size(), 1);
        const QString copy = m_dir.filePath(Copies().first());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("NVK9MAXCFG\\.db\\.damaged-\\d{8}-\\d{6}$"))
                        .match(copy)
                        .hasMatch())
            << copy.toStdString();
        EXPECT_EQ(ReadAll(copy), c.bytes);
        // The report names the file, its copy and the same reason that ProfileFormatDamage gives.
        ASSERT_EQ(m_reports.size(), 1u);
        EXPECT_EQ(m_reports[0].path, m_path);
        EXPECT_EQ(m_reports[0].copy, copy);
        EXPECT_EQ(m_reports[0].reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(m_logLines, 1);

        // The rewrite leaves a file that reads as the format; nothing is copied or told again.
        ASSERT_TRUE(file.WriteInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 0));
        EXPECT_TRUE(ProfileFormatDamage(ReadAll(m_path)).isEmpty());
        EXPECT_EQ(file.GetInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 1), 0);
        // A second object on the now-sound file reads it without making another copy or report.
        ProfileFile other(m_path);
        (void)other.Sections();
        EXPECT_EQ(Copies().size(), 1);
        EXPECT_EQ(m_reports.size(), 1u);
    }
}

TEST_F(ProfileDamageTest, SoundFileIsNeitherCopiedNorReported) {
    for (const Case& c : Cases()) {
        if (*c.reason) continue;
        // Each sound case is read and then written, and none of them may produce a copy.
        WriteAll(m_path, c.bytes);
        ProfileFile file(m_path);
        (void)file.Sections();
        ASSERT_TRUE(
            file.WriteString(QStringLiteral("Settings"), QStringLiteral("Language"), QStringLiteral("cn")));
        EXPECT_TRUE(Copies().isEmpty()) << c.name;
    }
    // Checked after the loop, so it covers all sound cases together.
    EXPECT_TRUE(m_reports.empty());
    EXPECT_EQ(m_logLines, 0);
}

TEST_F(ProfileDamageTest, ACopyKeptByAnEarlierRunIsNotMadeOrToldAgain) {
    const QByteArray garbage = RandomBytes(4096);
    // The settings file and an existing copy hold the same bytes, as a copy left by an earlier
    // start would.
    WriteAll(m_path, garbage);
    WriteAll(m_path + QStringLiteral(".damaged-20260101-120000"), garbage);
    (void)ProfileFile(m_path).Sections();
    // There is still one copy and no report: a copy already kept for these bytes means the damage
    // is neither copied nor told again.
    EXPECT_EQ(Copies().size(), 1);
    EXPECT_TRUE(m_reports.empty());
}

TEST(ProfileDamage, ReportsFoundBeforeAHandlerReachTheFirstOneSet) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NVK9MAXMOODCFG.ini"));
    WriteAll(path, RandomBytes(512));
    // With no handler set, the damage found by the read is held back.
    SetProfileDamageHandler({});
    (void)ProfileFile(path).Sections();
    std::vector<ProfileDamage> reports;
    // Setting the first handler hands it the held report at once, before this call returns.
    SetProfileDamageHandler([&](const ProfileDamage& d) { reports.push_back(d); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, path);
    // The file was never rewritten, so the copy still matches it byte for byte.
    EXPECT_EQ(ReadAll(reports[0].copy), ReadAll(path));
    SetProfileDamageHandler({});
}

}  // namespace
