// Loading a sound into the card while the card fails it: pulled out at the start, among the blocks
// or on the last block, silent, garbling or answering for another command. Each cell checks what
// the user is told (the dialog's message box), that nothing kept is touched (the sound file, the
// sound already in another slot, no temporary files, the loading flag cleared), and that the next
// load into the same slot goes through once the fault has ended.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

#include "core/device/DeviceManager.h"
#include "core/device/NvAudioProtocol.h"
#include "core/sound/MasterVolume.h"
#include "core/sound/SoundLoadFlag.h"
#include "sim/CardSimulator.h"
#include "support/WaitFor.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/controls/NvProgress.h"
#include "ui/pages/SaveSoundToDeviceProgressDlg.h"
#include "unit/sound/SoundFixtures.h"

using namespace std::chrono_literals;

namespace k9::test {
namespace {

using Reply = CardSimulator::ReplyFault;

enum class Stage { kBegin, kAmongBlocks, kLastBlock };

struct SoundFault {
    const char* name;
    Stage stage;
    // Sets the fault up; `frames` is the number of frames a whole load of the sound takes.
    std::function<void(CardSimulator&, int frames)> begin;
    bool fails;
};

const std::vector<SoundFault>& SoundFaults() {
    static const std::vector<SoundFault> faults = {
        {"UnplugAtTheStart", Stage::kBegin, [](CardSimulator& s, int) { s.UnplugAfterFrames(1); }, true},
        {"UnplugAmongTheBlocks", Stage::kBegin, [](CardSimulator& s, int) { s.UnplugAfterFrames(20); }, true},
        {"UnplugOnTheLastBlock", Stage::kBegin, [](CardSimulator& s, int n) { s.UnplugAfterFrames(n); },
         true},
        {"SilentAtTheStart", Stage::kBegin,
         [](CardSimulator& s, int) { s.SetReplyFault(Reply::kSilent, -1); }, true},
        {"SilentAmongTheBlocks", Stage::kAmongBlocks,
         [](CardSimulator& s, int) { s.SetReplyFault(Reply::kSilent, -1); }, true},
        {"GarbledAmongTheBlocks", Stage::kAmongBlocks,
         [](CardSimulator& s, int) { s.SetReplyFault(Reply::kGarbled, -1); }, true},
        {"AnotherCommandAmongTheBlocks", Stage::kAmongBlocks,
         [](CardSimulator& s, int) { s.SetReplyFault(Reply::kOtherCommand, -1); }, true},
        {"OneGarbledReply", Stage::kAmongBlocks,
         [](CardSimulator& s, int) { s.SetReplyFault(Reply::kGarbled, 1); }, false},
        {"OneTruncatedReply", Stage::kAmongBlocks,
         [](CardSimulator& s, int) { s.SetReplyFault(Reply::kTruncated, 1); }, false},
    };
    return faults;
}

class SoundLoadFaultTest : public ::testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(m_files.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        m_sim.SetReplyLatency(1ms);
        m_mgmt.SetReplyWaitCapMs(80);
        ASSERT_TRUE(m_mgmt.Connect(&m_sim, &m_protocol));
        SetAppMessageBoxHook([this](QWidget*, const QString& text) { m_messages << text; });
        SetMasterVolumeReader([](float* s) {
            *s = 0.5f;
            return true;
        });
        m_mp3 = m_files.filePath(QStringLiteral("pad.mp3"));
        ASSERT_TRUE(k9test::MakeMp3(m_mp3, 22050, 1, 1.0));
        QFile f(m_mp3);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        m_mp3Bytes = f.readAll();
    }
    void TearDown() override {
        SetAppMessageBoxHook({});
        SetMasterVolumeReader({});
        m_mgmt.Disconnect();
        qputenv("TMPDIR", m_oldTmp);
    }

    // Runs the dialog to its end; `during` is called while it runs with the progress so far.
    bool Load(int slot, const std::function<void(int progress)>& during = {}) {
        CSaveSoundToDeviceProgressDlg dlg(m_mp3, slot, 50, false, &m_protocol);
        dlg.show();
        auto* bar = dlg.findChild<ui::NvProgress*>(QStringLiteral("mood_effect"));
        return k9test::WaitFor(
            [&] {
                if (during && bar) during(bar->Value());
                return !dlg.isVisible();
            },
            30000);
    }

    QTemporaryDir m_tmp, m_files;
    QByteArray m_oldTmp;
    CardSimulator m_sim;
    CNvAudioProtocol m_protocol;
    CDeviceManager m_mgmt;
    QStringList m_messages;
    QString m_mp3;
    QByteArray m_mp3Bytes;
};

TEST_P(SoundLoadFaultTest, TheUserIsToldNothingKeptIsTouchedAndTheNextLoadWorks) {
    const SoundFault& fault = SoundFaults()[GetParam()];
    // A sound already in slot 1: the load that meets the fault goes to slot 2.
    ASSERT_TRUE(Load(1));
    ASSERT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('|')));
    const CardSimulator::SoundSlot kept = m_sim.GetSoundSlot(1);
    ASSERT_GT(kept.blocksAnnounced, 20);
    ASSERT_EQ(kept.blocksReceived, kept.blocksAnnounced);
    const int frames = 1 + kept.blocksAnnounced;

    if (fault.stage == Stage::kBegin) fault.begin(m_sim, frames);
    bool started = false;
    ASSERT_TRUE(Load(2, [&](int progress) {
        if (fault.stage != Stage::kBegin && !started && progress > 0) {
            started = true;
            fault.begin(m_sim, frames);
        }
    })) << "the dialog never closed";
    if (fault.stage != Stage::kBegin) {
        ASSERT_TRUE(started) << "the load ended before the fault came";
    }

    if (fault.fails) {
        EXPECT_EQ(m_messages, QStringList{QStringLiteral("载入特效失败")});
    } else {
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('|')));
    }
    EXPECT_FALSE(IsLoadingSounds());
    EXPECT_TRUE(k9test::LoaderTempFiles(m_tmp.path()).isEmpty());
    QFile f(m_mp3);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), m_mp3Bytes) << "the sound file changed";
    EXPECT_EQ(m_sim.GetSoundSlot(1).data, kept.data) << "the sound in another slot changed";

    // The fault ends (a pulled card is plugged in and opened again); the same load goes through.
    m_sim.SetReplyFault(Reply::kNone);
    if (!m_sim.IsPlugged()) {
        m_mgmt.Disconnect();
        m_sim.Replug();
        ASSERT_TRUE(m_mgmt.Connect(&m_sim, &m_protocol));
    }
    m_messages.clear();
    ASSERT_TRUE(Load(2));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(QLatin1Char('|')));
    const CardSimulator::SoundSlot again = m_sim.GetSoundSlot(2);
    EXPECT_EQ(again.blocksReceived, again.blocksAnnounced);
    EXPECT_EQ(again.data, kept.data) << "the sound arrived damaged after the fault";
}

INSTANTIATE_TEST_SUITE_P(Cells, SoundLoadFaultTest, ::testing::Range<size_t>(0, SoundFaults().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(SoundFaults()[info.param].name);
                         });

}  // namespace
}  // namespace k9::test
