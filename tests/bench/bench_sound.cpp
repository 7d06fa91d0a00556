// Loading a sound into the card, in two halves measured against anchors in the same run:
//  1. preparing a 20-s stereo 44.1 kHz MP3 for a slot (decode with gain, 48 kHz mono, IMA ADPCM)
//     through the loader's own path (decoder worker, temporary WAV, rate conversion, encoder),
//     against `lame --decode` piped into `sox` doing the same conversion;
//  2. sending the prepared sound to the simulated card at 1 ms reply latency through the device
//     stack, against the floor of one latency per block.
// The MP3 is made with lame at start. Needs the `lame` and `sox` commands.
//
// Usage: bench_sound [rounds, default 5]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/base/Events.h"
#include "core/base/WindowMessage.h"
#include "core/device/DeviceManager.h"
#include "core/device/NvAudioProtocol.h"
#include "core/sound/CardSound.h"
#include "core/sound/LibmadDecoder.h"
#include "core/sound/SoundTransfer.h"
#include "core/sound/WaveFile.h"
#include "sim/CardSimulator.h"

namespace {

constexpr int kGainPercent = 76;

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "bench_sound: %s\n", what);
    std::exit(1);
}

bool Shell(const QString& command) {
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void MakeMp3(const QString& path) {
    const int rate = 44100;
    const int frames = rate * 20;
    QByteArray pcm(frames * 4, '\0');
    for (int i = 0; i < frames; ++i) {
        const auto l = int16_t(12000 * std::sin(2 * M_PI * 440.0 * i / rate) + 3000 * std::sin(i * 0.37));
        const auto r = int16_t(12000 * std::sin(2 * M_PI * 554.0 * i / rate));
        std::memcpy(pcm.data() + 4 * i, &l, 2);
        std::memcpy(pcm.data() + 4 * i + 2, &r, 2);
    }
    const auto header = k9::MakeWaveHeader(k9::WaveFormat::Pcm(2, rate, 16), uint32_t(pcm.size()));
    QFile wav(path + QStringLiteral(".wav"));
    if (!wav.open(QIODevice::WriteOnly)) Die("cannot write the source WAV");
    wav.write(reinterpret_cast<const char*>(header.data()), k9::kWaveHeaderSize);
    wav.write(pcm);
    wav.close();
    if (!Shell(QStringLiteral("lame --quiet -b 128 '%1' '%2'").arg(wav.fileName(), path))) Die("lame failed");
}

// The loader's path; returns milliseconds and the encoded size.
double Ours(const QString& mp3, QByteArray* sound) {
    QObject owner;
    QString wav;
    int status = -1;
    QEventLoop loop;
    k9::NotifyCenter::Instance().Subscribe<k9::EventDecoderFinsh>(&owner,
                                                                  [&](const k9::EventDecoderFinsh& e) {
                                                                      status = e.status;
                                                                      wav = e.wavPath;
                                                                      loop.quit();
                                                                  });
    QElapsedTimer timer;
    timer.start();
    k9::CLibmadDecoder decoder;
    if (!decoder.Start(mp3, kGainPercent, false, &owner)) Die("decoder did not start");
    // Waits in an event loop as the loading dialog does: processEvents with a time limit never
    // sleeps, and a spinning main thread would take the processor from the workers.
    if (status < 0) loop.exec();
    if (status != 1 || !k9::PrepareCardSound(wav, sound)) Die("the loader's path failed");
    decoder.Cleanup();
    return double(timer.nsecsElapsed()) / 1e6;
}

double Anchor(const QString& mp3, const QString& out) {
    QElapsedTimer timer;
    timer.start();
    const QString command =
        QStringLiteral(
            "lame --quiet --decode '%1' - | sox -q -t wav - -r 48000 -c 1 -e ima-adpcm '%2' "
            "vol %3 trim 0 20")
            .arg(mp3, out)
            .arg(kGainPercent / 100.0);
    if (!Shell(command)) Die("lame --decode | sox failed");
    return double(timer.nsecsElapsed()) / 1e6;
}

class Done : public QObject {
  public:
    bool ended = false;
    bool ok = false;
    QEventLoop loop;

  protected:
    void customEvent(QEvent* e) override {
        if (e->type() != k9::WindowMessageEvent::Type()) return;
        const auto* m = static_cast<k9::WindowMessageEvent*>(e);
        if (m->Message() == k9::kMsgSoundTransfer3) {
            ended = true;
            ok = m->WParam() == 0;
            loop.quit();
        }
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("clip.mp3"));
    MakeMp3(mp3);

    std::vector<double> ours, anchor;
    QByteArray sound;
    for (int i = 0; i < rounds; ++i) {
        ours.push_back(Ours(mp3, &sound));
        anchor.push_back(Anchor(mp3, dir.filePath(QStringLiteral("anchor.wav"))));
    }
    std::printf("prepare a 20-s stereo 44.1 kHz MP3 for a slot (median of %d)\n", rounds);
    std::printf("  %-40s %10.1f ms  (%lld bytes)\n", "loader (libmad, WAV, resampler, ADPCM)", Median(ours),
                static_cast<long long>(sound.size()));
    std::printf("  %-40s %10.1f ms\n", "lame --decode | sox (anchor)", Median(anchor));
    std::printf("  %-40s %10.2f\n", "ratio loader / anchor", Median(ours) / Median(anchor));
    std::printf("row: prepare a 20-s MP3 for the card\t%.1f ms\tlame | sox %.1f ms\t%.2f\t<= 0.5\n",
                Median(ours), Median(anchor), Median(ours) / Median(anchor));

    k9::CardSimulator sim;
    sim.SetReplyLatency(std::chrono::milliseconds(1));
    k9::CNvAudioProtocol protocol;
    k9::CDeviceManager mgmt;
    if (!mgmt.Connect(&sim, &protocol)) Die("no simulated card");
    Done done;
    k9::CSoundTransfer transfer;
    QElapsedTimer timer;
    timer.start();
    if (!transfer.Start(&mgmt, protocol.GetFrameLength(), 1, sound, &done)) Die("transfer did not start");
    if (!done.ended) done.loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    transfer.Wait();
    mgmt.Disconnect();
    if (!done.ok || sim.GetSoundSlot(1).data != sound.left(k9::CSoundTransfer::kMaxLength))
        Die("upload failed");
    const int blocks = k9::CSoundTransfer::BlockCount(int(sound.size()), 64);
    std::printf("upload to the simulated card at 1 ms latency\n");
    std::printf("  %-40s %10.1f ms  (%d blocks + 1 begin frame)\n", "upload", ms, blocks);
    std::printf("  %-40s %10.1f ms\n", "floor: blocks x 1 ms", double(blocks));
    std::printf("  %-40s %10.3f ms\n", "per block beyond the latency", (ms - blocks) / blocks);
    std::printf("  %-40s %10.2f\n", "ratio upload / floor", ms / blocks);
    std::printf("row: upload a sound, 1 ms latency\t%.0f ms\tblocks x 1 ms %d ms\t%.2f\t<= 1.05\n", ms,
                blocks, ms / blocks);
    return 0;
}
