// The settings file format: what Windows' profile functions wrote must read back, and our writes
// must change nothing but the keys edited.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/base/ProfileFile.h"
#include "core/base/Settings.h"

using k9::ProfileFile;

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives the code units in host byte order with no mark, for matching text inside the fixture's
// bytes.
QByteArray Utf16(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Each test works on a fresh copy of a file written by Windows' profile functions, and keeps its
// bytes for exact comparisons.
class ProfileFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("NVK9MAXCFG.db"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(K9_FIXTURES "/base/windows_settings.db"), m_path));
        // Owner read and write are set explicitly, so the copy can be rewritten whatever mode the
        // fixture file has.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        m_original = ReadAll(m_path);
    }
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_original;
};

}  // namespace

TEST_F(ProfileFileTest, ReadsAWindowsFileWithCaseInsensitiveNames) {
    ProfileFile p(m_path);
    // Section and key names match regardless of case, and a missing key gives the default.
    EXPECT_EQ(p.GetInt("settings", "closebtnoperation", 1), 0);
    EXPECT_EQ(p.GetInt("SETTINGS", "MainWinTopmost", 0), 1);
    EXPECT_EQ(p.GetInt("Settings", "Missing", 42), 42);
    EXPECT_EQ(p.GetString("StringSettings", "latestprjfile"), QStringLiteral("C:\\Users\\歌手\\效果.dteff"));
    EXPECT_EQ(p.GetString("unknown section", "other key"), QStringLiteral("quoted value"));
    // A size of 2 limits the result to its first two characters, "C:".
    EXPECT_EQ(p.GetString("StringSettings", "LatestPrjFile", {}, 2), QStringLiteral("C:"));
    // Keys come back in file order, spelled as they are stored.
    EXPECT_EQ(p.Keys("Settings"), (QStringList{"CloseBtnOperation", "MainWinTopmost"}));

    uint8_t blob[8] = {};
    // The stored value is hex text with a checksum, and it decodes into the eight bytes 1 to 8.
    ASSERT_TRUE(p.GetStruct("laststatus", "blob", blob, sizeof blob));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(blob[i], i + 1);
}

TEST_F(ProfileFileTest, WritesChangeOnlyTheEditedKeys) {
    ProfileFile p(m_path);
    ASSERT_TRUE(p.WriteString("SETTINGS", "closeBtnOperation", "1"));
    QByteArray expected = m_original;
    // The key is rewritten with the caller's spelling while the section header keeps the file's
    // spelling, and no other byte moves.
    expected.replace(Utf16("CloseBtnOperation=0"), Utf16("closeBtnOperation=1"));
    EXPECT_EQ(ReadAll(m_path), expected);

    // Writing the original back restores the file byte for byte.
    ASSERT_TRUE(p.WriteString("Settings", "CloseBtnOperation", "0"));
    EXPECT_EQ(ReadAll(m_path), m_original);
}

TEST_F(ProfileFileTest, AddsAndDeletesKeysAndSections) {
    ProfileFile p(m_path);
    // A new key goes at the end of its section and a new section at the end of the file, so
    // deleting both restores the original bytes exactly.
    ASSERT_TRUE(p.WriteInt("Settings", "MiniToTray", -3));
    ASSERT_TRUE(p.WriteString("HotKey", "10000", "196657"));
    EXPECT_EQ(p.GetInt("Settings", "MiniToTray", 0), -3);
    EXPECT_EQ(p.Keys("Settings"), (QStringList{"CloseBtnOperation", "MainWinTopmost", "MiniToTray"}));
    EXPECT_EQ(p.GetInt("hotkey", "10000", 0), 196657);
    EXPECT_EQ(p.Sections().last(), QStringLiteral("HotKey"));

    ASSERT_TRUE(p.DeleteKey("Settings", "MiniToTray"));
    // Section lookup ignores case here too.
    ASSERT_TRUE(p.DeleteSection("hotkey"));
    EXPECT_EQ(ReadAll(m_path), m_original);
}

// A batch must leave the same bytes as the same changes made one call at a time, and a refused value
// anywhere in it must leave the file as it was.
TEST_F(ProfileFileTest, ABatchWritesWhatSingleCallsWouldOrNothing) {
    using Change = ProfileFile::Change;
    const uint8_t head[3] = {1, 2, 0xFE};
    // The batch removes a section it has just added under a different case, adds it again, and
    // removes a section that does not exist, which counts as success.
    const std::vector<Change> changes = {
        Change::SetInt("Settings", "MiniToTray", -3),  Change::Set("HotKey", "10000", "196657"),
        Change::SetStruct("HotKey", "10001", head, 3), Change::RemoveSection("hotkey"),
        Change::Set("HotKey", "10002", "7"),           Change::Set("settings", "CloseBtnOperation", "1"),
        Change::RemoveSection("NoSuchSection")};
    // The same changes made one call at a time on a copy give the reference bytes.
    const QString single = m_dir.filePath(QStringLiteral("single.db"));
    ASSERT_TRUE(QFile::copy(m_path, single));
    QFile::setPermissions(single, QFile::ReadOwner | QFile::WriteOwner);
    ProfileFile one(single);
    ASSERT_TRUE(one.WriteInt("Settings", "MiniToTray", -3));
    ASSERT_TRUE(one.WriteString("HotKey", "10000", "196657"));
    ASSERT_TRUE(one.WriteStruct("HotKey", "10001", head, 3));
    ASSERT_TRUE(one.DeleteSection("hotkey"));
    ASSERT_TRUE(one.WriteString("HotKey", "10002", "7"));
    ASSERT_TRUE(one.WriteString("settings", "CloseBtnOperation", "1"));
    ASSERT_TRUE(one.DeleteSection("NoSuchSection"));

    ProfileFile batch(m_path);
    ASSERT_TRUE(batch.Apply(changes));
    EXPECT_EQ(ReadAll(m_path), ReadAll(single));

    const QByteArray before = ReadAll(m_path);
    // The second value holds a line break, so the whole batch is refused and even the valid first
    // change is not written.
    EXPECT_FALSE(batch.Apply({Change::Set("Settings", "A", "1"), Change::Set("Settings", "B", "x\r\ny=1")}));
    // An empty section name is refused.
    EXPECT_FALSE(batch.Apply({Change::Set("", "A", "1")}));
    EXPECT_EQ(ReadAll(m_path), before);
}

// The parsing takes an optional sign and digits up to the first non-digit ("12abc" gives 12). Text
// with no leading digit gives 0, spaces around the number are ignored, and an empty value gives
// the default.
TEST(ProfileFile, WindowsIntegerParsing) {
    QTemporaryDir dir;
    ProfileFile p(dir.filePath("f.ini"));
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"17", 17}, {"-5", -5}, {"+8", 8}, {"12abc", 12}, {"abc", 0}, {"", 99}, {"  33  ", 33}};
    for (const Case& c : cases) {
        ASSERT_TRUE(p.WriteString("S", "k", c.text));
        EXPECT_EQ(p.GetInt("S", "k", 99), c.expected) << c.text;
    }
}

TEST(ProfileFile, StructsWithAWrongSumOrLengthAreRefused) {
    uint8_t data[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    // Each byte is encoded as two hex digits, followed by the low byte of the bytes' sum:
    // DE+AD+BE+EF is 0x338, so the sum byte is 38.
    const QString good = ProfileFile::EncodeStruct(data, sizeof data);
    EXPECT_EQ(good, QStringLiteral("DEADBEEF38"));

    const struct {
        QString text;
        size_t size;
    } bad[] = {
        {QStringLiteral("DEADBEEF39"), 4},  // sum off by one
        {QStringLiteral("DEADBEEF38"), 5},  // asked for another length
        {QStringLiteral("DEADBEEF"), 4},    // no sum
        {QStringLiteral("DEADBEXF38"), 4},  // not hex
    };
    for (const auto& b : bad) {
        // The buffer is prefilled with 1, so any write into it before the refusal would show.
        uint8_t out[5] = {1, 1, 1, 1, 1};
        EXPECT_FALSE(ProfileFile::DecodeStruct(b.text, out, b.size)) << qPrintable(b.text);
        EXPECT_EQ(out[0], 1) << "a refused read leaves the buffer untouched";
    }
}

TEST(ProfileFile, ValuesWithLineBreaksAreRefused) {
    QTemporaryDir dir;
    ProfileFile p(dir.filePath("f.ini"));
    // Writing this would create an [Injected] section; refusing it keeps the file's structure as
    // it was.
    EXPECT_FALSE(p.WriteString("S", "k", "one\r\n[Injected]\r\nx=1"));
    EXPECT_FALSE(p.Sections().contains("Injected"));
}

TEST(ProfileFile, ConcurrentWritersLoseNoKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.ini");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread opens its own object on the same path, so all 100 keys in four sections
        // arrive only if writes from separate objects do not overwrite each other's changes.
        threads.emplace_back([&, t] {
            ProfileFile p(path);
            for (int i = 0; i < 25; ++i) p.WriteInt(QStringLiteral("T%1").arg(t), QString::number(i), i);
        });
    }
    for (auto& th : threads) th.join();
    ProfileFile p(path);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(p.Keys(QStringLiteral("T%1").arg(t)).size(), 25);
    // The file the first writer created starts with the FF FE mark.
    EXPECT_TRUE(ReadAll(path).startsWith("\xFF\xFE"));
}

TEST(Settings, FirstStartCreatesABareFileAndTakesDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("NVK9MAXCFG.db");
    k9::CSettings settings;
    // Nothing is known before Load, so reads return empty optionals.
    EXPECT_FALSE(settings.GetInt(k9::CSettings::kCloseBtnOperation).has_value()) << "absent before Load";
    ASSERT_TRUE(settings.Load(path));
    // On first start the file holds only the byte-order mark, and reads fall back to built-in
    // defaults.
    EXPECT_EQ(ReadAll(path), QByteArray("\xFF\xFE"));
    EXPECT_EQ(settings.GetInt(k9::CSettings::kCloseBtnOperation), 1);
    EXPECT_EQ(settings.GetInt(k9::CSettings::kMainWinTopmost), 0);
    EXPECT_EQ(settings.GetString(k9::CSettings::kLatestPrjFile), QString());

    // The value comes first, then the section and key. The cached value and a new object loading
    // the same file both see the write.
    ASSERT_TRUE(settings.WriteInt(0, "Settings", "CloseBtnOperation"));
    EXPECT_EQ(settings.GetInt(k9::CSettings::kCloseBtnOperation), 0);
    k9::CSettings again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.GetInt(k9::CSettings::kCloseBtnOperation), 0);
    // An empty path fails to load.
    EXPECT_FALSE(k9::CSettings().Load(QString()));
}
