// The gain a sound is decoded with: sound pad volume × the system's master volume.
#include <gtest/gtest.h>

#include "core/sound/CardSound.h"
#include "core/sound/MasterVolume.h"

// The percent is not simply scalar × 100: 0.5 gives 51 and 0.01 gives 2, while 0.009 gives 0 and
// 1.5 stops at 100. The gain then truncates: 50 × 51 / 100 = 25.5 becomes 25.
TEST(SoundGain, MasterPercentAndGainFollowTheRounding) {
    struct Case {
        float scalar;
        int master;
        int volume;
        int gain;
    } cases[] = {
        {0.5f, 51, 50, 25}, {1.0f, 100, 50, 50},   {0.0f, 0, 100, 0},     {0.009f, 0, 76, 0},
        {0.01f, 2, 100, 2}, {0.999f, 100, 76, 76}, {1.5f, 100, 100, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(k9::MasterVolumePercent(c.scalar), c.master) << c.scalar;
        EXPECT_EQ(k9::SoundGainPercent(c.volume, c.master), c.gain) << c.scalar;
    }
}

TEST(SoundGain, WithoutAMasterVolumeTheSoundIsNotScaledDown) {
    bool available = true;
    // An empty reader and one that fails both leave the sound at 100 and report the volume as
    // unavailable.
    k9::SetMasterVolumeReader({});
    EXPECT_EQ(k9::ReadMasterVolumePercent(&available), 100);
    EXPECT_FALSE(available);
    k9::SetMasterVolumeReader([](float*) { return false; });
    EXPECT_EQ(k9::ReadMasterVolumePercent(&available), 100);
    EXPECT_FALSE(available);
    k9::SetMasterVolumeReader([](float* s) {
        *s = 0.5f;
        return true;
    });
    EXPECT_EQ(k9::ReadMasterVolumePercent(&available), 51);
    EXPECT_TRUE(available);
    // Leaves no reader installed, so the stub does not reach later tests.
    k9::SetMasterVolumeReader({});
}
