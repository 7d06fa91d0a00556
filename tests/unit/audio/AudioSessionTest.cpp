// AudioSession against the PulseAudio null sink that tools/test starts ("k9_null", with "k9_mic" fed
// by its monitor as the default source): a played clip comes back through the capture, the end of
// playback is announced, bad input and a missing server fail with a readable error.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "core/audio/AudioSession.h"
#include "platform/Mp3Stream.h"
#include "platform/PulseAudioEngine.h"
#include "support/ToneMp3.h"
#include "support/WaitFor.h"

namespace k9 {
namespace {

// Fixture for tests that need the sound server: it stops at once with a hint when none answers,
// works in a fresh temporary folder, and records every end-of-playback event.
class AudioSessionTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(k9test::SoundServerRunning()) << "no sound server: run through tools/test";
        ASSERT_TRUE(m_dir.isValid());
        // Each EventPlaybackMsg is kept with the session that sent it and its code, in arrival
        // order, so a test can check which session ended and why; m_subscriber only serves as the
        // subscription's owner.
        NotifyCenter::Instance().Subscribe<EventPlaybackMsg>(&m_subscriber,
                                                             [this](const EventPlaybackMsg& e) {
                                                                 m_ended.push_back({e.session, e.code});
                                                             });
    }

    // A failed write is reported but the path is still returned, so the test goes on and fails at
    // the step that needs the file.
    QString WriteClip(const QString& name, const QByteArray& data) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(k9test::WriteFile(path, data));
        return path;
    }

    QTemporaryDir m_dir;
    QObject m_subscriber;
    std::vector<std::pair<AudioSession*, int>> m_ended;
};

// First and last sample (per channel) whose level passes a quarter of the tone's amplitude.
std::pair<double, double> SoundSpan(const QString& path, double* totalSeconds = nullptr) {
    QFile file(path);
    // An unreadable or undecodable file yields {0, 0}, a span of zero that fails any later length
    // check.
    if (!file.open(QIODevice::ReadOnly)) return {0, 0};
    Mp3Stream mp3;
    QString error;
    if (!mp3.Load(file.readAll(), error)) return {0, 0};
    std::vector<int16_t> pcm;
    while (mp3.DecodeNext(pcm)) {
    }
    long first = -1, last = -1;
    for (size_t i = 0; i < pcm.size(); ++i) {
        // 4000 is about a quarter of the 16384 amplitude ToneMp3 writes, so silence and encoder
        // noise stay below it. The decoded buffer is interleaved stereo, so i / 2 is the sample
        // frame: index 88200 is frame 44100, 1.0 s at 44100 Hz.
        if (std::abs(int(pcm[i])) > 4000) {
            if (first < 0) first = long(i / 2);
            last = long(i / 2);
        }
    }
    if (totalSeconds) *totalSeconds = double(mp3.TotalSamples()) / mp3.SampleRate();
    // When no sample passes the threshold, first and last stay -1 and both times come out
    // negative.
    return {double(first) / mp3.SampleRate(), double(last) / mp3.SampleRate()};
}

TEST_F(AudioSessionTest, PlayedClipIsCapturedBack) {
    const QString clip = WriteClip("tone.mp3", k9test::ToneMp3(2.0));
    const QString captured = m_dir.filePath("captured.mp3");
    // The recorder is started before the player so the whole clip falls inside the capture.
    AudioSession recorder(PulseAudioEngine::Create);
    AudioSession player(PulseAudioEngine::Create);

    ASSERT_TRUE(recorder.OpenCapture("K9", captured)) << recorder.LastError().toStdString();
    ASSERT_TRUE(recorder.Capture()->Start()) << recorder.Capture()->LastError().toStdString();
    EXPECT_TRUE(recorder.IsCaptureRunning());
    ASSERT_TRUE(player.PlayFile("K9", clip)) << player.LastError().toStdString();
    AudioMediaInfo info;
    ASSERT_TRUE(player.Player()->GetMediaInfo(info));
    // Media info counts in milliseconds here, and the 2.0 s clip reports 2 whole seconds both in
    // total and as its length.
    EXPECT_EQ(info.unitsPerSecond, 1000u);
    EXPECT_EQ(info.totalSeconds, 2u);
    EXPECT_EQ(info.seconds, 2u);
    ASSERT_TRUE(player.Player()->Start()) << player.Player()->LastError().toStdString();
    EXPECT_TRUE(player.IsPlayerRunning());

    int peakLevel = 0;
    unsigned long long lastPosition = 0;
    bool positionMoved = false;
    // Each round samples the player's levels and position, then waits for the end event; 8 s
    // leaves room for the 2 s clip plus startup.
    ASSERT_TRUE(k9test::WaitFor(
        [&] {
            int l = 0, r = 0;
            player.Player()->GetLevels(l, r);
            peakLevel = std::max({peakLevel, l, r});
            AudioStatus status;
            if (player.Player()->GetStatus(status) && status.position > lastPosition) {
                // Set only on a second rise: positions 0 → 40 store 40 with positionMoved still
                // false, then 40 → 80 sets it, so one jump from 0 is not enough.
                positionMoved = lastPosition > 0 || positionMoved;
                lastPosition = status.position;
            }
            return !m_ended.empty();
        },
        8000));
    // The first end event must come from the player, not the recorder, and carry the normal end
    // code.
    EXPECT_EQ(m_ended.front().first, &player);
    EXPECT_EQ(m_ended.front().second, IAudioEngine::kPlaybackEnded);
    EXPECT_FALSE(player.IsPlayerRunning());
    EXPECT_GT(peakLevel, 30);
    EXPECT_TRUE(positionMoved);
    AudioStatus ended;
    ASSERT_TRUE(player.Player()->GetStatus(ended));
    // Once playback has ended the position reads 0 again.
    EXPECT_EQ(ended.position, 0u);

    // A predicate that never holds turns WaitFor into a pause that keeps the event loop running.
    k9test::WaitFor([] { return false; }, 300);  // the tail of the sound reaches the capture
    AudioStatus recorded;
    ASSERT_TRUE(recorder.Capture()->GetStatus(recorded));
    // Elapsed capture time is in milliseconds, so at least the clip's 2000.
    EXPECT_GE(recorded.elapsed, 2000u);
    recorder.ReleaseCapture();

    // The span of sound is measured instead of the file length, because the capture also holds
    // silence before and after the clip.
    const auto [first, last] = SoundSpan(captured);
    EXPECT_NEAR(last - first, 2.0, 0.1) << "sound from " << first << " s to " << last << " s";
}

TEST_F(AudioSessionTest, SeekSkipsTheSoundInBetween) {
    const QString clip = WriteClip("tone3.mp3", k9test::ToneMp3(3.0));
    const QString captured = m_dir.filePath("captured.mp3");
    AudioSession recorder(PulseAudioEngine::Create);
    AudioSession player(PulseAudioEngine::Create);
    ASSERT_TRUE(recorder.OpenCapture("K9", captured));
    ASSERT_TRUE(recorder.Capture()->Start());
    ASSERT_TRUE(player.PlayFile("K9", clip));
    ASSERT_TRUE(player.Player()->Start());
    // About 0.3 s of the 3 s clip plays before the jump to second 2.
    k9test::WaitFor([] { return false; }, 300);
    ASSERT_TRUE(player.SeekPlayer(2));
    AudioStatus status;
    ASSERT_TRUE(player.Player()->GetStatus(status));
    // Position is in milliseconds, so the jump must land within 100 of 2000.
    EXPECT_GE(status.position, 1900u);
    EXPECT_LE(status.position, 2100u);
    ASSERT_TRUE(k9test::WaitFor([&] { return !m_ended.empty(); }, 8000));
    k9test::WaitFor([] { return false; }, 300);
    recorder.ReleaseCapture();
    // About 0.3 s before the jump and the last second after it, instead of three seconds.
    const auto [first, last] = SoundSpan(captured);
    // The 0.3 s tolerance absorbs startup latency on both sides of the jump.
    EXPECT_NEAR(last - first, 1.3, 0.3) << "sound from " << first << " s to " << last << " s";
}

TEST_F(AudioSessionTest, VolumeScalesEachChannel) {
    const QString clip = WriteClip("tone.mp3", k9test::ToneMp3(1.0));
    const QString captured = m_dir.filePath("captured.mp3");
    AudioSession recorder(PulseAudioEngine::Create);
    AudioSession player(PulseAudioEngine::Create);
    ASSERT_TRUE(recorder.OpenCapture("K9", captured));
    ASSERT_TRUE(recorder.Capture()->Start());
    ASSERT_TRUE(player.PlayFile("K9", clip));
    // Left at full volume, right silenced, before playback starts.
    ASSERT_TRUE(player.Player()->SetVolume(100, 0));
    ASSERT_TRUE(player.Player()->Start());
    ASSERT_TRUE(k9test::WaitFor([&] { return !m_ended.empty(); }, 8000));
    k9test::WaitFor([] { return false; }, 200);
    recorder.ReleaseCapture();
    QFile file(captured);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Mp3Stream mp3;
    QString error;
    ASSERT_TRUE(mp3.Load(file.readAll(), error));
    std::vector<int16_t> pcm;
    while (mp3.DecodeNext(pcm)) {
    }
    int peak[2] = {0, 0};
    // Even indices of the interleaved buffer are the left channel, odd ones the right, so i & 1
    // picks the channel.
    for (size_t i = 0; i < pcm.size(); ++i) peak[i & 1] = std::max(peak[i & 1], std::abs(int(pcm[i])));
    EXPECT_GT(peak[0], 12000);
    EXPECT_LT(peak[1], 600);  // the encoder's joint stereo leaves at most a trace
}

TEST_F(AudioSessionTest, StopEndsPlaybackWithoutTheEndEvent) {
    const QString clip = WriteClip("tone.mp3", k9test::ToneMp3(2.0));
    AudioSession player(PulseAudioEngine::Create);
    ASSERT_TRUE(player.PlayFile("K9", clip));
    ASSERT_TRUE(player.Player()->Start());
    k9test::WaitFor([] { return false; }, 200);
    // Stopping must end playback at once and, unlike a natural end, publish no end event; the 300
    // ms pause gives a late event time to show up.
    player.StopPlayer();
    EXPECT_FALSE(player.IsPlayerRunning());
    k9test::WaitFor([] { return false; }, 300);
    EXPECT_TRUE(m_ended.empty());
    player.ReleasePlayer();
    // After release the session holds no player.
    EXPECT_EQ(player.Player(), nullptr);
}

TEST_F(AudioSessionTest, BadInputGivesAClearError) {
    const QByteArray tone = k9test::ToneMp3(1.0);
    // Each case names the file, its bytes, and a fragment the error must contain.
    struct Case {
        const char* name;
        QByteArray data;
        const char* expected;
    } cases[] = {
        {"empty.mp3", QByteArray(), "为空"},
        {"cut.mp3", tone.left(200), "不是有效的MP3音频"},
        {"text.mp3", QByteArray("plain words, no sound\n").repeated(100), "不是有效的MP3音频"},
    };
    // Each case uses a fresh session; a failed PlayFile must name both the reason and the file's
    // path and leave no player behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteClip(c.name, c.data);
        AudioSession player(PulseAudioEngine::Create);
        EXPECT_FALSE(player.PlayFile("K9", path));
        EXPECT_TRUE(player.LastError().contains(QString::fromUtf8(c.expected)))
            << player.LastError().toStdString();
        EXPECT_TRUE(player.LastError().contains(path));
        EXPECT_EQ(player.Player(), nullptr);
    }
    // A missing file fails with its path in the error; a missing Qt resource fails with a fixed
    // message.
    AudioSession player(PulseAudioEngine::Create);
    EXPECT_FALSE(player.PlayFile("K9", m_dir.filePath("missing.mp3")));
    EXPECT_TRUE(player.LastError().contains(m_dir.filePath("missing.mp3")));
    EXPECT_FALSE(player.PlayResource(":/no/such/sound.mp3", "K9"));
    EXPECT_EQ(player.LastError(), QString::fromUtf8("播放失败，未找到资源！"));
}

TEST_F(AudioSessionTest, UnwritableRecordingPathFails) {
    AudioSession recorder(PulseAudioEngine::Create);
    EXPECT_FALSE(recorder.OpenCapture("K9", m_dir.filePath("no/such/folder/rec.mp3")));
    EXPECT_FALSE(recorder.LastError().isEmpty());
    EXPECT_EQ(recorder.Capture(), nullptr);
}

TEST(AudioSessionNoServerTest, MissingServerFailsQuicklyWithAClearError) {
    // The old value is kept so the environment can be restored; isNull tells an unset variable
    // from an empty one.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // A socket path that cannot exist makes every connection attempt fail.
    qputenv("PULSE_SERVER", "unix:/nonexistent/k9-no-pulse");
    QTemporaryDir dir;
    const QString clip = dir.filePath("tone.mp3");
    ASSERT_TRUE(k9test::WriteFile(clip, k9test::ToneMp3(0.5)));
    QElapsedTimer timer;
    timer.start();
    AudioSession session(PulseAudioEngine::Create);
    EXPECT_FALSE(session.OpenCapture("K9", dir.filePath("rec.mp3")));
    EXPECT_TRUE(session.LastError().contains("PulseAudio")) << session.LastError().toStdString();
    EXPECT_FALSE(session.PlayFile("K9", clip));
    EXPECT_TRUE(session.LastError().contains("PulseAudio"));
    // Both refusals together must take under 5 s, so a missing server does not stall the caller.
    EXPECT_LT(timer.elapsed(), 5000);
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

TEST(AudioSessionNoServerTest, WithoutAnEngineTheSessionSaysSo) {
    // A factory returning an empty pointer stands for a platform with no engine; the session must
    // still fail with a message.
    AudioSession session([] { return std::unique_ptr<IAudioEngine>(); });
    EXPECT_FALSE(session.PlayFile("K9", "x.mp3"));
    EXPECT_FALSE(session.LastError().isEmpty());
}

TEST(AudioDeviceFilterTest, PicksTheFirstNameHoldingTheFilter) {
    const QStringList names{"Built-in Audio Analog Stereo", "Null Output",
                            PulseAudioEngine::DeviceMatchText("USB Audio", "K9 Max", "Nuvora", "USB Audio"),
                            "Monitor of K9"};
    // The match ignores case and the first holding name wins, so index 2 is chosen over the later
    // "Monitor of K9".
    EXPECT_EQ(AudioSession::MatchDevice(names, "K9"), 2);
    EXPECT_EQ(AudioSession::MatchDevice(names, "k9"), 2);
    EXPECT_EQ(AudioSession::MatchDevice(names, "Scarlett"), -1);
    // An empty filter matches nothing instead of everything.
    EXPECT_EQ(AudioSession::MatchDevice(names, ""), -1);
    // When the description repeats the name and the other fields are empty, the text is the name
    // alone.
    EXPECT_EQ(PulseAudioEngine::DeviceMatchText("K9 Max Analog", "K9 Max Analog", "", ""), "K9 Max Analog");
}

}  // namespace
}  // namespace k9
