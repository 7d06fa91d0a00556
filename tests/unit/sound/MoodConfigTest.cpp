// The sound pad configuration file: creation, defaults, the 44-byte entry encoding, renumbering,
// the load filters and the cloud categories.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "SoundFixtures.h"
#include "core/base/ProfileFile.h"
#include "core/sound/MoodConfig.h"

using k9::MoodConfig;
using k9::ProfileFile;
using k9::SoundItem;
using k9::SoundKind;

namespace {

// Each test gets its own temporary folder, so every config file starts missing.
class MoodConfigTest : public ::testing::Test {
  protected:
    QString Path() const { return dir.filePath(QString::fromLatin1(MoodConfig::kFileName)); }
    // Writes a three-byte file so that the path exists; loading keeps local entries only while
    // their file is there.
    QString LocalFile(const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(k9test::WriteFile(path, "ID3"));
        return path;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(MoodConfigTest, AMissingFileIsCreatedWithTheMarkOnlyAndSavedWithVolumeFifty) {
    MoodConfig config;
    // Loading a missing file creates it holding only the UTF-16 little-endian byte order mark FF
    // FE.
    ASSERT_TRUE(config.Load(Path()));
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xFF\xFE"));
    file.close();
    EXPECT_EQ(config.Volume(), 50);
    EXPECT_FALSE(config.HotkeysEnabled());
    ASSERT_TRUE(config.Save());
    ProfileFile profile(Path());
    EXPECT_EQ(profile.GetString(QStringLiteral("Config"), QStringLiteral("Volume")), QStringLiteral("50"));
    EXPECT_EQ(profile.GetString(QStringLiteral("Config"), QStringLiteral("EnableHotKey")),
              QStringLiteral("0"));
    EXPECT_EQ(profile.GetInt(QStringLiteral("HotkeyMood"), QStringLiteral("count"), -1), 0);
}

TEST_F(MoodConfigTest, AFileWithoutVolumeLoadsSeventySix) {
    ProfileFile profile(Path());
    ASSERT_TRUE(profile.CreateIfMissing());
    ASSERT_TRUE(profile.WriteInt(QStringLiteral("Config"), QStringLiteral("EnableHotKey"), 1));
    MoodConfig config;
    ASSERT_TRUE(config.Load(Path()));
    // A file that exists but lacks the Volume key loads 76, unlike the 50 that a newly created
    // file gets.
    EXPECT_EQ(config.Volume(), 76);
    EXPECT_TRUE(config.HotkeysEnabled());
}

TEST_F(MoodConfigTest, EntriesAreStoredAsTheFortyFourByteStructure) {
    MoodConfig config;
    ASSERT_TRUE(config.Load(Path()));
    SoundItem item =
        SoundItem::Make(SoundKind::Builtin, QStringLiteral("非诚勿扰的很长名字"), QStringLiteral("DJ_FCWR"));
    item.hotkey = 0x00020041;  // Ctrl+A
    item.cloudId = 0x01020304;
    // AddFavourite writes to the file at once: the profile below is read without any Save.
    config.AddFavourite(item);
    EXPECT_EQ(config.Favourites()[0].Name(), QStringLiteral("非诚勿扰的很长名"));  // cut to 8 characters

    ProfileFile profile(Path());
    const QString text = profile.GetString(QStringLiteral("HotkeyMood"), QStringLiteral("0"), {}, 200);
    // 90 hex digits make 45 bytes: the 44-byte entry plus a final byte, which is the one the
    // damaged entry in the load test gets wrong.
    ASSERT_EQ(text.size(), 90);
    EXPECT_TRUE(text.startsWith(QStringLiteral("000000005E97")));  // kind 0, then U+975E "非" little-endian
    // Hex digits 72 to 87 are bytes 36 to 43: the hotkey 0x00020041 and then the cloud id
    // 0x01020304, each little-endian.
    EXPECT_EQ(text.mid(72, 16), QStringLiteral("4100020004030201"));
    EXPECT_EQ(text, text.toUpper());
    // The path is kept apart, under HotkeyMoodPath, with the same index as its entry.
    EXPECT_EQ(profile.GetString(QStringLiteral("HotkeyMoodPath"), QStringLiteral("0")),
              QStringLiteral("DJ_FCWR"));
}

TEST_F(MoodConfigTest, RemovingAFavouriteRenumbersTheOthers) {
    std::vector<bool> brackets;
    {
        MoodConfig config;
        ASSERT_TRUE(config.Load(Path()));
        config.SetHotkeysEnabled(true);
        // Only RemoveFavourite(0) calls the bracket, once with false and once with true. The three
        // adds and the out-of-range removal leave it alone.
        config.SetHotkeyBracket([&](bool after) { brackets.push_back(after); });
        for (const char* name : {"a", "b", "c"}) {
            SoundItem item = SoundItem::Make(SoundKind::Builtin, QString::fromLatin1(name),
                                             QStringLiteral("DJ_%1").arg(QString::fromLatin1(name)));
            // Each hotkey is 0x00040041 plus the letter's offset from 'a': 0x00040041 for a,
            // 0x00040042 for b, 0x00040043 for c.
            item.hotkey = 0x00040041u + uint32_t(name[0] - 'a');
            config.AddFavourite(item);
        }
        config.RemoveFavourite(0);
        config.RemoveFavourite(7);  // out of range: ignored
    }
    EXPECT_EQ(brackets, (std::vector<bool>{false, true}));
    ProfileFile profile(Path());
    // After the removal the keys are 0 and 1 again: b moved from 1 to 0 and c from 2 to 1, and key
    // 2 is gone.
    EXPECT_EQ(profile.Keys(QStringLiteral("HotkeyMoodPath")),
              (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_EQ(profile.GetInt(QStringLiteral("HotkeyMood"), QStringLiteral("count"), 0), 2);
    MoodConfig again;
    ASSERT_TRUE(again.Load(Path()));
    ASSERT_EQ(again.Favourites().size(), 2u);
    EXPECT_EQ(again.Favourites()[0].Name(), QStringLiteral("b"));
    EXPECT_EQ(again.FavouriteHotkey(0), 0x00040042u);  // now registered under 14000
    EXPECT_EQ(again.FavouriteHotkey(1), 0x00040043u);
    // An index past the end gives hotkey 0.
    EXPECT_EQ(again.FavouriteHotkey(2), 0u);
    EXPECT_EQ(again.HotkeyIdBase(), 14000);
}

TEST_F(MoodConfigTest, LoadingKeepsBuiltinFavouritesAndDropsLocalEntriesWhoseFileIsGone) {
    const QString kept = LocalFile(QStringLiteral("kept.mp3"));
    const QString gone = LocalFile(QStringLiteral("gone.mp3"));
    {
        MoodConfig config;
        ASSERT_TRUE(config.Load(Path()));
        config.AddFavourite(
            SoundItem::Make(SoundKind::Builtin, QStringLiteral("鄙视"), QStringLiteral("DJ_BS")));
        config.AddLocal(SoundItem::Make(SoundKind::LocalFile, QStringLiteral("gone"), gone));
        config.AddLocal(SoundItem::Make(SoundKind::LocalFile, QStringLiteral("kept"), kept));
        SoundItem cloud = SoundItem::Make(SoundKind::LocalFile, QStringLiteral("cloud"), gone);
        cloud.cloudId = 9;
        config.AddDownloaded(cloud);
    }
    ASSERT_TRUE(QFile::remove(gone));
    // A damaged entry (wrong checksum) is dropped too.
    ProfileFile profile(Path());
    // Raising the stored count from 1 to 2 makes the loader read the hand-written entry 1.
    ASSERT_TRUE(profile.WriteInt(QStringLiteral("HotkeyMood"), QStringLiteral("count"), 2));
    ASSERT_TRUE(profile.WriteString(QStringLiteral("HotkeyMood"), QStringLiteral("1"),
                                    QString(88, QLatin1Char('0')) + QStringLiteral("01")));
    ASSERT_TRUE(
        profile.WriteString(QStringLiteral("HotkeyMoodPath"), QStringLiteral("1"), QStringLiteral("DJ_HH")));

    MoodConfig config;
    ASSERT_TRUE(config.Load(Path()));
    ASSERT_EQ(config.Favourites().size(), 1u);
    EXPECT_EQ(config.Favourites()[0].Path(), QStringLiteral("DJ_BS"));
    EXPECT_EQ(config.Favourites()[0].kind, SoundKind::Builtin);
    ASSERT_EQ(config.LocalList().size(), 1u);
    EXPECT_EQ(config.LocalList()[0].Path(), kept);
    // The downloaded entry also points at the deleted file, so it is dropped and can no longer be
    // found by its cloud id 9.
    EXPECT_TRUE(config.Downloaded().empty());
    EXPECT_FALSE(config.FindDownloaded(9).has_value());
}

TEST_F(MoodConfigTest, ListOperations) {
    MoodConfig config;
    ASSERT_TRUE(config.Load(Path()));
    const QString a = LocalFile(QStringLiteral("a.mp3"));
    const QString b = LocalFile(QStringLiteral("b.mp3"));
    config.AddLocal(SoundItem::Make(SoundKind::LocalFile, QStringLiteral("same"), a));
    config.AddLocal(SoundItem::Make(SoundKind::LocalFile, QStringLiteral("other"), b));
    // Adding a name already in the list replaces that entry and moves it last, so the list keeps 2
    // items, not 3.
    config.AddLocal(SoundItem::Make(SoundKind::LocalFile, QStringLiteral("same"), b));
    ASSERT_EQ(config.LocalList().size(), 2u);
    EXPECT_EQ(config.LocalList()[1].Name(), QStringLiteral("same"));  // replaced and moved to the end
    EXPECT_EQ(config.LocalList()[1].Path(), b);
    config.RenameLocal(0, QStringLiteral("12345678"));
    // Renaming cuts local names to 7 characters, one fewer than the 8 a favourite keeps.
    EXPECT_EQ(config.LocalList()[0].Name(), QStringLiteral("1234567"));

    const SoundItem fav = SoundItem::Make(SoundKind::LocalFile, QStringLiteral("Fav"), a);
    config.AddFavourite(fav);
    // A name that differs only in case is enough for a match, as is the same path written in other
    // case.
    EXPECT_TRUE(config.ContainsFavourite(SoundItem::Make(SoundKind::LocalFile, QStringLiteral("fav"), b)));
    EXPECT_TRUE(
        config.ContainsFavourite(SoundItem::Make(SoundKind::LocalFile, QStringLiteral("x"), a.toUpper())));
    // Removal needs a closer match than ContainsFavourite: the same path with the name in lower
    // case is not removed, while the original item is.
    EXPECT_FALSE(config.RemoveFavourite(SoundItem::Make(SoundKind::LocalFile, QStringLiteral("fav"), a)));
    EXPECT_TRUE(config.RemoveFavourite(fav));
    EXPECT_TRUE(config.Favourites().empty());

    // SetVolume persists by itself: the second config reads 33 and both local entries without any
    // Save.
    config.SetVolume(33);
    MoodConfig again;
    ASSERT_TRUE(again.Load(Path()));
    EXPECT_EQ(again.Volume(), 33);
    EXPECT_EQ(again.LocalList().size(), 2u);
}

TEST_F(MoodConfigTest, CloudCategoriesAreFilledFromAnotherThread) {
    MoodConfig config;
    std::thread filler([&] {
        for (int k = 0; k < 3; ++k) {
            const int index = config.AddCloudCategory(QStringLiteral("cat %1").arg(k));
            for (int i = 0; i < 100; ++i) {
                config.AppendCloudItem(index,
                                       SoundItem::Make(SoundKind::Cloud, QStringLiteral("s%1").arg(i),
                                                       QStringLiteral("http://127.0.0.1/%1.mp3").arg(i)));
            }
        }
    });
    // The main thread reads the newest category while the filler adds categories and items. Before
    // the first category exists the index is -1, and the result is ignored.
    for (int i = 0; i < 1000; ++i) (void)config.CloudCategory(config.CloudCategoryCount() - 1);
    filler.join();
    ASSERT_EQ(config.CloudCategoryCount(), 3);
    EXPECT_EQ(config.CloudTitle(2), QStringLiteral("cat 2"));
    // Category 1 holds 100 items, so 99 is its last valid index and 100 is ignored.
    config.SetCloudDownloadState(1, 99, 2);
    config.SetCloudDownloadState(1, 100, 2);  // out of range: ignored
    EXPECT_EQ(config.CloudCategory(1)[99].downloadState, 2);
    config.ClearCloud();
    EXPECT_EQ(config.CloudCategoryCount(), 0);
    // After ClearCloud, index 0 yields an empty list.
    EXPECT_TRUE(config.CloudCategory(0).empty());
}
