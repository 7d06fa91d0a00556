// Saving settings into a data folder that is full or read-only: the write fails cleanly, the
// previous file stays byte for byte, and saving works again once the fault ends. The folders are
// small memory file systems mounted for the test; where mounting is not allowed the tests skip.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "core/base/ProfileDamage.h"
#include "core/base/ProfileFile.h"
#include "core/base/ProfileWriteFailure.h"

using k9::ProfileDamage;
using k9::ProfileFile;
using k9::ProfileFormatDamage;
using k9::ProfileWriteFailure;
using k9::ProfileWriteFailureMessage;
using k9::SetProfileDamageHandler;
using k9::SetProfileWriteFailureHandler;

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a 64 KB tmpfs mounted inside a temporary directory. It holds a settings file with
// two keys, whose bytes are kept as the last good save.
class SettingsFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_mount = m_dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(m_mount));
        // Mounting needs privileges the test may not have; in that case GTEST_SKIP ends SetUp and
        // the test body is skipped.
        if (mount("tmpfs", qPrintable(m_mount), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "no permission to mount a small file system here";
        }
        // Set only after a successful mount, so TearDown never unmounts what was not mounted.
        m_mounted = true;
        m_path = m_mount + QStringLiteral("/NVK9MAXCFG.db");
        ProfileFile settings(m_path);
        ASSERT_TRUE(settings.CreateIfMissing());
        ASSERT_TRUE(settings.WriteInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 1));
        ASSERT_TRUE(settings.WriteString(QStringLiteral("Settings"), QStringLiteral("Language"),
                                         QStringLiteral("cn")));
        m_saved = ReadAll(m_path);
    }
    void TearDown() override {
        SetProfileDamageHandler({});
        SetProfileWriteFailureHandler({});
        // The handlers are cleared first; MNT_DETACH unmounts lazily, so a file still held open
        // cannot block the unmount.
        if (m_mounted) umount2(qPrintable(m_mount), MNT_DETACH);
    }
    void SetReadOnly(bool on) {
        // A remount switches the read-only flag in place, keeping the files and passing the same
        // size limit.
        ASSERT_EQ(mount("tmpfs", qPrintable(m_mount), "tmpfs", MS_REMOUNT | (on ? MS_RDONLY : 0), "size=64k"),
                  0);
    }
    // Hidden files are listed too, so a temporary file left by a failed save would show.
    QStringList Files() const { return QDir(m_mount).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
    QString m_mount;
    QString m_path;
    QByteArray m_saved;
    bool m_mounted = false;
};

TEST_F(SettingsFaultTest, FullFolderKeepsThePreviousFileAndRecovers) {
    // Fill the file system, then ask for a write larger than what is left.
    {
        QFile filler(m_mount + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Writes 4 KB blocks until a write or flush falls short, which leaves less than one block
        // free on the file system.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    ProfileFile settings(m_path);
    // 8000 characters take 16000 bytes in UTF-16, far more than the space left.
    const QString big(8000, QLatin1Char('A'));
    EXPECT_FALSE(settings.WriteString(QStringLiteral("Settings"), QStringLiteral("Big"), big));
    EXPECT_EQ(ReadAll(m_path), m_saved);
    // The object's reads still see the last good save.
    EXPECT_EQ(settings.GetInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 0), 1);
    EXPECT_EQ(Files(), QStringList({QStringLiteral("NVK9MAXCFG.db"),
                                    QStringLiteral("filler")}));  // no half-written leftovers

    ASSERT_TRUE(QFile::remove(m_mount + QStringLiteral("/filler")));
    EXPECT_TRUE(settings.WriteString(QStringLiteral("Settings"), QStringLiteral("Big"), big));
    // A 9000-character limit lets the whole 8000-character value come back.
    EXPECT_EQ(settings.GetString(QStringLiteral("Settings"), QStringLiteral("Big"), {}, 9000), big);
    EXPECT_EQ(settings.GetString(QStringLiteral("Settings"), QStringLiteral("Language")),
              QStringLiteral("cn"));
}

TEST_F(SettingsFaultTest, ReadOnlyFolderKeepsThePreviousFileAndRecovers) {
    SetReadOnly(true);
    ProfileFile settings(m_path);
    // With the mount read-only the write fails, the file keeps its bytes and the object keeps
    // reading the old value.
    EXPECT_FALSE(settings.WriteInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 0));
    EXPECT_EQ(ReadAll(m_path), m_saved);
    EXPECT_EQ(settings.GetInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 0), 1);
    SetReadOnly(false);
    EXPECT_TRUE(settings.WriteInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 0));
    EXPECT_EQ(settings.GetInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 1), 0);
}

TEST_F(SettingsFaultTest, DamagedFileInAReadOnlyFolderIsNotRewrittenUntilItsCopyIsKept) {
    std::vector<ProfileDamage> reports;
    SetProfileDamageHandler([&](const ProfileDamage& d) { reports.push_back(d); });
    // The saved file starts with a two-byte mark and has an even size, so half plus one byte ends
    // mid code unit and reads as damaged.
    const QByteArray half = m_saved.left(m_saved.size() / 2 + 1);  // cut in half, mid-character
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(half);
    }
    SetReadOnly(true);
    ProfileFile settings(m_path);
    // No copy can be made on a read-only mount, so the damage is reported with an empty copy path
    // and the file is not rewritten.
    EXPECT_FALSE(settings.WriteInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 0));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].copy.isEmpty());
    EXPECT_EQ(ReadAll(m_path), half);

    // Writable again: the copy is kept first, the user hears where, then the file is rewritten.
    SetReadOnly(false);
    // Once the mount is writable, a copy is made and the damage is reported again, now with the
    // copy's path, before the file is rewritten.
    EXPECT_TRUE(settings.WriteInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 0));
    ASSERT_EQ(reports.size(), 2u);
    ASSERT_FALSE(reports[1].copy.isEmpty());
    EXPECT_EQ(ReadAll(reports[1].copy), half);
    EXPECT_TRUE(ProfileFormatDamage(ReadAll(m_path)).isEmpty());
}

// The user hears of a failed save once per failing streak, with its cause; a success in between
// starts a new streak.
TEST_F(SettingsFaultTest, FailedSavesAreReportedOncePerStreakWithTheirCause) {
    std::vector<ProfileWriteFailure> reports;
    SetProfileWriteFailureHandler([&](const ProfileWriteFailure& f) { reports.push_back(f); });
    ProfileFile settings(m_path);
    const QString key = QStringLiteral("CloseBtnOperation");

    SetReadOnly(true);
    EXPECT_FALSE(settings.WriteInt(QStringLiteral("Settings"), key, 0));
    EXPECT_FALSE(settings.WriteInt(QStringLiteral("Settings"), key, 2));
    // Two failed writes in a row give a single report, carrying the path and the read-only cause;
    // the message checked is the text the user is shown.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, m_path);
    EXPECT_EQ(reports[0].cause, ProfileWriteFailure::Cause::kReadOnly);
    EXPECT_TRUE(ProfileWriteFailureMessage(reports[0]).contains(QStringLiteral("只读")));
    SetReadOnly(false);
    // A success ends the streak without a new report.
    EXPECT_TRUE(settings.WriteInt(QStringLiteral("Settings"), key, 0));
    EXPECT_EQ(reports.size(), 1u);

    {
        QFile filler(m_mount + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    // A new failure after a success is reported again, this time with the disk-full cause from the
    // filled mount.
    EXPECT_FALSE(settings.WriteString(QStringLiteral("Settings"), QStringLiteral("Big"), QString(8000, 'A')));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].cause, ProfileWriteFailure::Cause::kDiskFull);
    EXPECT_TRUE(ProfileWriteFailureMessage(reports[1]).contains(QStringLiteral("磁盘已满")));
    EXPECT_EQ(settings.GetInt(QStringLiteral("Settings"), key, 1), 0);  // the last good save stays
}

}  // namespace
