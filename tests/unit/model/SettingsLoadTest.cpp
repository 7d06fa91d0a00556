// Loading the workspace's records from the settings file: damaged records are ignored, the rest
// loads.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/base/ProfileFile.h"
#include "core/device/NvAudioProtocol.h"
#include "core/model/WorkSpace.h"

namespace k9 {
namespace {

// The ASSERT inside this helper only leaves the helper on failure; the calling test continues.
template <class R>
void Write(ProfileFile& file, const QString& section, const QString& key, const R& record) {
    auto bytes = record.ToBytes();
    ASSERT_TRUE(file.WriteStruct(section, key, bytes.data(), bytes.size()));
}

// A current effect of "00FF" is not a usable record, so the state falls back to built-in effect 0.
// The value of 5000 at id 15 empties MyCustomEffect 1. Custom preset "1_0" lands at index 7 after
// group 1's 7 built-ins, and the corrupted "1_1" at index 8 stays default.
TEST(SettingsLoad, DamagedRecordsAreIgnoredTheRestLoads) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NVK9MAXCFG.db"));
    ProfileFile file(path);
    ASSERT_TRUE(file.CreateIfMissing());

    ASSERT_TRUE(file.WriteString(QStringLiteral("LastStatus"), QStringLiteral("CurrentEffect"),
                                 QStringLiteral("00FF")));
    EffectRecord mine = BuiltinEffects()[3];
    mine.SetName(QStringLiteral("mine"));
    mine.slot = 3;
    Write(file, QStringLiteral("MyCustomEffect"), QStringLiteral("0"), mine);
    EffectRecord badValues = mine;
    badValues.values[15] = 5000;  // not a 12-bit value, although the checksum is right
    Write(file, QStringLiteral("MyCustomEffect"), QStringLiteral("1"), badValues);
    PresetRecord preset = BuiltinPresets(1)[1];
    Write(file, QStringLiteral("CustomPreset"), QStringLiteral("1_0"), preset);
    // A right-length record whose checksum does not match.
    QString text = ProfileFile::EncodeStruct(preset.ToBytes().data(), PresetRecord::kSize);
    // Swapping the first character between '0' and '1' keeps the length right but breaks the
    // checksum.
    text[0] = text[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    ASSERT_TRUE(file.WriteString(QStringLiteral("CustomPreset"), QStringLiteral("1_1"), text));
    EffectRecord card = BuiltinEffects()[5];
    card.slot = 0;
    Write(file, QStringLiteral("DeviceCustomEffect"), QStringLiteral("0"), card);

    const QString effectPath = dir.filePath(QStringLiteral("x.dteff"));
    QFile effectFile(effectPath);
    ASSERT_TRUE(effectFile.open(QIODevice::WriteOnly));
    effectFile.close();
    CloudEffectRecord present;
    present.SetName(QStringLiteral("present"));
    present.SetLocation(effectPath);
    present.downloaded = 1;
    CloudEffectRecord gone = present;
    gone.SetLocation(dir.filePath(QStringLiteral("gone.dteff")));
    // Of three download entries, only "present" loads: one points at a missing file and one is not
    // a record at all.
    Write(file, QStringLiteral("DownloadEffect"), QStringLiteral("0"), gone);
    Write(file, QStringLiteral("DownloadEffect"), QStringLiteral("1"), present);
    ASSERT_TRUE(
        file.WriteString(QStringLiteral("DownloadEffect"), QStringLiteral("2"), QStringLiteral("zz")));
    ASSERT_TRUE(file.WriteInt(QStringLiteral("DownloadEffect"), QStringLiteral("count"), 3));

    CNvAudioProtocol protocol;
    // An empty provider means no device can be reached, so the workspace only loads the file.
    CWorkSpace ws(&protocol, {}, path);
    EXPECT_EQ(ws.CurrentState(), BuiltinEffects()[0]);
    EXPECT_EQ(ws.MyCustomEffects()[0], mine);
    EXPECT_EQ(ws.MyCustomEffects()[1], EffectRecord::Empty());
    EXPECT_EQ(ws.PresetList(1)[7], preset);
    EXPECT_EQ(ws.PresetList(1)[8], PresetRecord{});
    EXPECT_EQ(ws.CardEffects()[9], card);
    ASSERT_EQ(ws.DownloadedEffects().size(), 1u);
    EXPECT_EQ(ws.DownloadedEffects()[0].Name(), QStringLiteral("present"));

    CloudEffectRecord added = present;
    added.SetName(QStringLiteral("added"));
    EXPECT_TRUE(ws.AddDownloadedEffect(added));
    // Adding an entry stores count 3 + 1 = 4, even though only one of the three stored entries
    // loaded.
    EXPECT_EQ(file.GetInt(QStringLiteral("DownloadEffect"), QStringLiteral("count"), 0), 4);
}

// The directory does not exist. The workspace starts from effect 0 with full default lists, and
// without a device it is not ready, so reading and closing the session both fail.
TEST(SettingsLoad, NoFileMeansEffectZero) {
    QTemporaryDir dir;
    CNvAudioProtocol protocol;
    CWorkSpace ws(&protocol, {}, dir.filePath(QStringLiteral("none/NVK9MAXCFG.db")));
    EXPECT_EQ(ws.CurrentState(), BuiltinEffects()[0]);
    EXPECT_EQ(ws.PresetList(2).size(), 12u);
    EXPECT_EQ(ws.MyCustomEffects().size(), 12u);
    EXPECT_FALSE(ws.IsReady());
    EXPECT_FALSE(ws.ReadDeviceState());
    EXPECT_FALSE(ws.CloseSession());
}

}  // namespace
}  // namespace k9
