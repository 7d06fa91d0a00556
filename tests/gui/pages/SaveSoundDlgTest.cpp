// The dialog that loads a sound into a slot of the simulated card: its stages, the loading flag,
// the messages of every failure, and that it cannot be closed by the user.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <chrono>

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

// Each test gets a simulated card connected through the device manager, a fresh temporary folder
// as TMPDIR, and a message box hook that collects every text the dialog would show.
class SaveSoundDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // TMPDIR points at this test's own folder so that LoaderTempFiles counts only files left
        // by this load; the old value is put back in TearDown.
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        // No reply delay, so a whole load finishes quickly.
        sim.SetReplyLatency(0us);
        ASSERT_TRUE(mgmt.Connect(&sim, &protocol));
        // Message boxes are replaced by appending their text, so a test can compare the exact list
        // and order of messages.
        SetAppMessageBoxHook([this](QWidget*, const QString& text) { messages << text; });
        // A fixed master level of 0.5 makes the dialog's gain percent predictable.
        SetMasterVolumeReader([](float* s) {
            *s = 0.5f;
            return true;
        });
    }
    void TearDown() override {
        SetAppMessageBoxHook({});
        SetMasterVolumeReader({});
        mgmt.Disconnect();
        qputenv("TMPDIR", oldTmp);
    }
    // Each call writes the same s.mp3 at 22050 Hz mono, so it overwrites the file from any earlier
    // call.
    QString Mp3(double seconds) {
        const QString path = files.filePath(QStringLiteral("s.mp3"));
        EXPECT_TRUE(k9test::MakeMp3(path, 22050, 1, seconds));
        return path;
    }
    // Shows the dialog and waits until it closed itself.
    bool RunToEnd(CSaveSoundToDeviceProgressDlg& dlg, int ms = 30000) {
        dlg.show();
        // Returns false if the dialog is still visible after `ms` milliseconds.
        return k9test::WaitFor([&] { return !dlg.isVisible(); }, ms);
    }

    // Input files live in `files`, not `tmp`, so the loader temp file check never sees them.
    QTemporaryDir tmp, files;
    QByteArray oldTmp;
    CardSimulator sim;
    CNvAudioProtocol protocol;
    CDeviceManager mgmt;
    QStringList messages;
};

TEST_F(SaveSoundDlgTest, LoadsTheSoundAndClosesSilently) {
    const QString mp3 = Mp3(1.0);
    EXPECT_FALSE(IsLoadingSounds());
    {
        CSaveSoundToDeviceProgressDlg dlg(mp3, 3, 50, false, &protocol);
        // The loading flag is already set by the constructor, before the dialog is shown.
        EXPECT_TRUE(IsLoadingSounds());
        ASSERT_NE(dlg.findChild<QWidget*>(QStringLiteral("waitting_tip")), nullptr);
        ASSERT_NE(dlg.findChild<QWidget*>(QStringLiteral("send_progress")), nullptr);
        auto* tip = dlg.findChild<QLabel*>(QStringLiteral("txt_tip"));
        ASSERT_NE(tip, nullptr);
        dlg.show();
        EXPECT_EQ(tip->text(), QStringLiteral("正在解码特效文件..."));
        EXPECT_EQ(dlg.GainPercent(), 25);  // volume 50 × master 51 %
        ASSERT_TRUE(k9test::WaitFor([&] { return !dlg.isVisible(); }, 30000));
        EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(QLatin1Char('|')));
        // After the dialog closed itself, send_progress is still visible inside it, so the dialog
        // ended in its sending stage.
        EXPECT_TRUE(dlg.findChild<QWidget*>(QStringLiteral("send_progress"))->isVisibleTo(&dlg));
        auto* bar = dlg.findChild<ui::NvProgress*>(QStringLiteral("mood_effect"));
        ASSERT_NE(bar, nullptr);
        // The bar's maximum is the length announced to slot 3, and its value reaching that maximum
        // means everything was sent.
        EXPECT_EQ(bar->Max(), sim.GetSoundSlot(3).lengthAnnounced);
        EXPECT_EQ(bar->Value(), bar->Max());
        // While the dialog object still exists the flag stays set, even though the dialog is
        // hidden; it clears only once the scope ends.
        EXPECT_TRUE(IsLoadingSounds());
    }
    EXPECT_FALSE(IsLoadingSounds());
    const auto slot = sim.GetSoundSlot(3);
    // About 1 s at 48 kHz, 4 bits a sample (lame adds its delay and padding).
    EXPECT_GT(slot.lengthAnnounced, 24000);
    EXPECT_LT(slot.lengthAnnounced, 30000);
    EXPECT_EQ(slot.blocksReceived, slot.blocksAnnounced);
    EXPECT_TRUE(k9test::LoaderTempFiles(tmp.path()).isEmpty());
}

TEST_F(SaveSoundDlgTest, EveryFailureClosesWithItsMessageAndLeavesNoFiles) {
    const QString text = files.filePath(QStringLiteral("text.mp3"));
    // A file named .mp3 but holding text fails at decoding, which gives the first of the three
    // messages.
    ASSERT_TRUE(k9test::WriteFile(text, "no sound here"));
    {
        CSaveSoundToDeviceProgressDlg dlg(text, 1, 50, false, &protocol);
        ASSERT_TRUE(RunToEnd(dlg));
    }
    {
        // The card goes away in the middle of the transfer.
        sim.UnplugAfterFrames(20);
        // UnplugAfterFrames is set before the dialog is made, so the card drops after 20 frames of
        // this load.
        CSaveSoundToDeviceProgressDlg dlg(Mp3(1.0), 1, 50, false, &protocol);
        ASSERT_TRUE(RunToEnd(dlg));
    }
    {
        CSaveSoundToDeviceProgressDlg dlg(Mp3(0.5), 1, 50, false, nullptr);  // no card link at all
        ASSERT_TRUE(RunToEnd(dlg));
    }
    // The messages pile up across the three dialogs, in the order the failures ran.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("特效解码失败"), QStringLiteral("载入特效失败"),
                                     QStringLiteral("载入特效失败")}));
    EXPECT_FALSE(IsLoadingSounds());
    EXPECT_TRUE(k9test::LoaderTempFiles(tmp.path()).isEmpty());
}

TEST_F(SaveSoundDlgTest, TheUserCannotCloseOrCancelIt) {
    // A 2 ms reply delay and a 2 s sound keep the load running while the close attempts below
    // land.
    sim.SetReplyLatency(2ms);
    CSaveSoundToDeviceProgressDlg dlg(Mp3(2.0), 2, 100, false, &protocol);
    dlg.show();
    // close() returns false because the close event is refused while the load runs.
    EXPECT_FALSE(dlg.close());
    dlg.reject();
    // Neither reject nor done hides it; the dialog ends only on its own, once the load completes.
    dlg.done(QDialog::Rejected);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_TRUE(k9test::WaitFor([&] { return !dlg.isVisible(); }, 60000));
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
}  // namespace k9::test
