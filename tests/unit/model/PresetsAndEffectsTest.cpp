// Presets, card effects and the user's custom effects against the simulated card.
#include "WorkSpaceFixture.h"
#include "core/model/ParamPackets.h"

namespace k9::test {
namespace {

// Adds a reader that takes an effect record straight back from the settings file, bypassing the
// workspace.
class PresetsAndEffectsTest : public WorkSpaceTest {
  protected:
    // Returns nullopt when the key is absent. Otherwise it returns whatever FromBytes makes of
    // exactly kSize bytes, which is also nullopt for a damaged record.
    std::optional<EffectRecord> StoredEffect(const QString& section, const QString& key) {
        ProfileFile file(SettingsPath());
        std::array<uint8_t, EffectRecord::kSize> bytes{};
        if (!file.GetStruct(section, key, bytes.data(), bytes.size())) return std::nullopt;
        return EffectRecord::FromBytes(bytes.data(), bytes.size());
    }
};

// Preset 0 of group 1 puts 120 into bands 15 to 24. That makes one 0x96 packet of 11 triples, the
// 10 bands led by {4, effect | 0x40}, and no 0x94 packet.
TEST_F(PresetsAndEffectsTest, EqualiserDefaultPresetIsOnePacketOfElevenTriples) {
    ASSERT_TRUE(Connect());
    const int effect = m_ws->Value(kParamEffectNumber);
    EXPECT_TRUE(m_ws->ApplyPreset(1, 0));
    auto packets = Sent(CMD_SET_EFFECT_PARAMS);
    ASSERT_EQ(packets.size(), 1u);
    std::vector<ParamValue> expected = {{4, effect | 0x40}};
    for (int id = 15; id <= 24; ++id) expected.push_back({id, 120});
    EXPECT_EQ(Triples(packets[0]), expected);
    EXPECT_TRUE(Sent(CMD_SET_PARAMS).empty());
    for (int id = 15; id <= 24; ++id) EXPECT_EQ(m_ws->Value(id), 120);
}

// The mixer preset sets ids 0 and 1 to 6. The noise level keeps its 10 and is not sent while
// one-key noise reduction is off; once it is on, the same preset sets 65.
TEST_F(PresetsAndEffectsTest, MixerPresetSkipsNoiseLevelUnlessOneKeyNoiseReductionIsOn) {
    ASSERT_TRUE(Connect());
    m_ws->SetParam(0, 2);
    m_ws->SetParam(kParamNoiseLevel, 10);
    // Drops the earlier traffic so Sent() sees only the preset's packets.
    m_sim->ClearTraffic();
    EXPECT_TRUE(m_ws->ApplyPreset(0, 0));
    EXPECT_EQ(m_ws->Value(0), 6);
    EXPECT_EQ(m_ws->Value(1), 6);
    EXPECT_EQ(m_ws->Value(kParamNoiseLevel), 10);
    EXPECT_EQ(Triples(Sent(CMD_SET_PARAMS).at(0)), (std::vector<ParamValue>{{0, 6}, {1, 6}}));
    m_ws->SetParam(kParamOneKeyNoise, 1);
    EXPECT_TRUE(m_ws->ApplyPreset(0, 0));
    EXPECT_EQ(m_ws->Value(kParamNoiseLevel), 65);
}

// Each refused call must leave the card untouched, which the empty traffic at the end confirms.
TEST_F(PresetsAndEffectsTest, PresetsThatCannotApply) {
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(m_ws->ApplyPreset(2, 8));  // reverb custom slot 0, never saved
    EXPECT_FALSE(m_ws->ApplyPreset(4, 0));  // "回荡": eight values for three parameters
    EXPECT_FALSE(m_ws->ApplyPreset(5, 0));
    // Group 5 is past the last group, and index 11 of group 1 is refused too.
    EXPECT_FALSE(m_ws->ApplyPreset(1, 11));
    EXPECT_FALSE(m_ws->ApplyPreset(-1, 0));
    EXPECT_TRUE(m_sim->Traffic().empty());
}

// The reverb switch is off when saving, yet the stored preset holds 1 for it. It is written to
// group 2 slot 1 (key "2_1"), which is list index 9 after the 8 built-ins.
TEST_F(PresetsAndEffectsTest, SaveCustomPresetStoresTheReverbWithItsSwitchOn) {
    ASSERT_TRUE(Connect());
    m_ws->SetParam(kParamReverb, 0);
    m_ws->SetParam(36, 44);
    EXPECT_TRUE(m_ws->SaveCustomPreset(QStringLiteral("我的混响"), 2, 1));
    const PresetRecord saved = m_ws->PresetList(2).at(9);
    EXPECT_EQ(saved.Name(), QStringLiteral("我的混响"));
    EXPECT_EQ(saved.count, 5);
    EXPECT_EQ(saved.values[0], 1);
    EXPECT_EQ(saved.values[1], 44);
    ProfileFile file(SettingsPath());
    EXPECT_TRUE(file.HasKey(QStringLiteral("CustomPreset"), QStringLiteral("2_1")));
    // Group 0 and slot 4 are refused, so slots run from 0 to 3.
    EXPECT_FALSE(m_ws->SaveCustomPreset(QStringLiteral("x"), 0, 0));
    EXPECT_FALSE(m_ws->SaveCustomPreset(QStringLiteral("x"), 2, 4));

    // Rebuilds the workspace from the same settings file, proving the preset was persisted and
    // reloads intact.
    MakeWorkSpace();
    ASSERT_EQ(m_ws->PresetList(2).size(), 12u);
    EXPECT_EQ(m_ws->PresetList(2)[9], saved);
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_ws->ApplyPreset(2, 9));
    EXPECT_EQ(m_ws->Value(kParamReverb), 1);
    EXPECT_EQ(m_ws->Value(36), 44);
}

// Switching to effect 2 first makes effect 3 a real change. Only the triple {4, 3} goes out, with
// byte 3 at 0 and no 0x40 bit. The model and the binder (keyed 8000 + id) take built-in effect 3's
// values.
TEST_F(PresetsAndEffectsTest, UseCardEffectSendsOnlyTheEffectNumber) {
    RecordingBinder binder;
    binder.Attach(*m_ws);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_ws->UseCardEffect(2));
    m_sim->ClearTraffic();
    EXPECT_TRUE(m_ws->UseCardEffect(3));
    auto packets = Sent(CMD_SET_EFFECT_PARAMS);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0][3], 0);
    EXPECT_EQ(Triples(packets[0]), (std::vector<ParamValue>{{4, 3}}));
    EXPECT_EQ(m_ws->Value(31), 210);
    EXPECT_EQ(binder.shown[8000 + 31], 210);
    EXPECT_EQ(binder.shown[8000 + 15], 142);
    EXPECT_EQ(m_ws->CurrentState().Name(), QStringLiteral("男变女"));
    EXPECT_FALSE(m_ws->UseCardEffect(12));
}

TEST_F(PresetsAndEffectsTest, ChangesOutsideTheEffectSurviveAnEffectSwitch) {
    ASSERT_TRUE(Connect());
    // With this throttle the first change is written at once and the next one waits.
    m_ws->SetFlushScheduler(0, 200);
    m_ws->SetParam(0, 1);  // flushed at once
    m_ws->SetParam(0, 2);  // waits for the throttle
    m_sim->ClearTraffic();
    // The effect switch first flushes the waiting plain change, so the card ends at 2 rather than
    // keeping 1.
    EXPECT_TRUE(m_ws->UseCardEffect(5));
    EXPECT_EQ(Triples(Sent(CMD_SET_PARAMS).at(0)), (std::vector<ParamValue>{{0, 2}}));
    EXPECT_EQ(m_sim->GetParam(0), 2);
}

// Saves effect 1 under MyCustomEffect key "11". The record holds slot 14, is marked not empty, and
// stores effect number 1 | 0x40 = 0x41.
TEST_F(PresetsAndEffectsTest, SaveAndUseMyCustomEffect) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_ws->UseCardEffect(1));
    EXPECT_TRUE(m_ws->SaveCustomEffect(CWorkSpace::EffectKind::kMine, 11, QStringLiteral("我的K歌")));
    auto stored = StoredEffect(QStringLiteral("MyCustomEffect"), QStringLiteral("11"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->slot, 14);
    EXPECT_EQ(stored->empty, 0);
    EXPECT_EQ(stored->values[kParamEffectNumber], 0x41);
    EXPECT_EQ(stored->Name(), QStringLiteral("我的K歌"));

    ASSERT_TRUE(m_ws->UseCardEffect(0));
    m_sim->ClearTraffic();
    // Sends all the effect's values with the lead repeated in each packet: counts 19 + 3, which is
    // 18 + 2 = 20 values after the lead. Byte 3 is 4.
    EXPECT_TRUE(m_ws->UseMyCustomEffect(11));
    auto packets = Sent(CMD_SET_EFFECT_PARAMS);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0][4], 19);
    EXPECT_EQ(packets[1][4], 3);
    for (const Frame& p : packets) {
        EXPECT_EQ(p[3], 4);
        EXPECT_EQ(Triples(p).at(0), (ParamValue{4, 0x41}));
    }
    EXPECT_EQ(m_sim->GetParam(21), 109);  // EQ_7 of effect 1 now runs on the card
    EXPECT_EQ(m_ws->CurrentState().slot, 14);
    EXPECT_FALSE(m_ws->UseMyCustomEffect(0));  // never saved
    EXPECT_FALSE(m_ws->UseMyCustomEffect(12));
}

// Each refusal must leave no MyCustomEffect key "0" behind. The file may not even exist yet, which
// also counts as a pass.
TEST_F(PresetsAndEffectsTest, SaveCustomEffectRefusals) {
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(m_ws->SaveCustomEffect(CWorkSpace::EffectKind::kMine, 0, QString()));
    EXPECT_FALSE(m_ws->SaveCustomEffect(CWorkSpace::EffectKind::kCard, 3, QStringLiteral("x")));
    EXPECT_FALSE(m_ws->SaveCustomEffect(CWorkSpace::EffectKind::kMine, 12, QStringLiteral("x")));
    EXPECT_FALSE(m_ws->SaveCustomEffect(CWorkSpace::EffectKind(2), 0, QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(SettingsPath()) &&
                 ProfileFile(SettingsPath()).HasKey(QStringLiteral("MyCustomEffect"), QStringLiteral("0")));
}

// Card-kind slot 1 lands at CardEffects index 10 with effect number 7 | 0x40 = 0x47.
// SendEffectValues(2, …) puts 2 in byte 3 and needs two packets.
TEST_F(PresetsAndEffectsTest, StoreIntoTheCardCustomEffect) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_ws->UseCardEffect(7));
    EXPECT_TRUE(m_ws->SaveCustomEffect(CWorkSpace::EffectKind::kCard, 1, QStringLiteral("电音2")));
    const EffectRecord card = m_ws->CardEffects().at(10);
    EXPECT_EQ(card.slot, 1);
    EXPECT_EQ(card.values[kParamEffectNumber], 0x47);
    m_sim->ClearTraffic();
    EXPECT_TRUE(m_ws->SendEffectValues(2, card));
    auto packets = Sent(CMD_SET_EFFECT_PARAMS);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0][3], 2);
    EXPECT_EQ(Triples(packets[0]).at(0), (ParamValue{4, 0x47}));
    EXPECT_EQ(m_sim->GetCustomEffect(1)[42], 7);  // reverb pre-delay of effect 7
    auto stored = StoredEffect(QStringLiteral("DeviceCustomEffect"), QStringLiteral("1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, card);

    // After a reload the record is unchanged. ResetCardCustomEffect restores the default name,
    // keeps slot 1, and rewrites the stored copy as well.
    MakeWorkSpace();
    EXPECT_EQ(m_ws->CardEffects().at(10), card);
    m_ws->ResetCardCustomEffect(10);
    EXPECT_EQ(m_ws->CardEffects().at(10).Name(), QStringLiteral("自定义2"));
    EXPECT_EQ(m_ws->CardEffects().at(10).slot, 1);
    EXPECT_EQ(StoredEffect(QStringLiteral("DeviceCustomEffect"), QStringLiteral("1"))->Name(),
              QStringLiteral("自定义2"));
}

// Takes group 4's values from effect 7. Id 33 already holds 1, as it does in every built-in
// effect, so only {32, 1} is sent.
TEST_F(PresetsAndEffectsTest, ApplyGroupFromEffect) {
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_ws->ApplyGroupFromEffect(7, 4));
    EXPECT_EQ(m_ws->Value(32), 1);
    EXPECT_EQ(m_ws->Value(33), 1);
    EXPECT_EQ(Triples(Sent(CMD_SET_PARAMS).at(0)), (std::vector<ParamValue>{{32, 1}}));
    // Effect index 24 and −1 are refused, as are group 5 and an unknown store name.
    EXPECT_FALSE(m_ws->ApplyGroupFromEffect(24, 0));
    EXPECT_FALSE(m_ws->ApplyGroupFromEffect(-1, 0));
    EXPECT_FALSE(m_ws->ApplyGroupFromEffect(0, 5));
    EXPECT_FALSE(m_ws->ApplyGroupFromStore(1, QStringLiteral("any")));
}

}  // namespace
}  // namespace k9::test
