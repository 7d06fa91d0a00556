#pragma once
// Test sound files: a sine tone encoded to MP3 with LAME, and a check for a running sound server.

#include <lame/lame.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <cmath>
#include <vector>

namespace k9test {

// `seconds` of a 440 Hz tone at half scale, 16-bit, as MP3 bytes (CBR 128 kbit/s, no info frame).
inline QByteArray ToneMp3(double seconds, int rate = 44100, int channels = 2, double frequency = 440.0) {
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, channels == 1 ? 64 : 128);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 0);
    lame_init_params(lame);
    const int frames = int(seconds * rate);
    std::vector<short> tone(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        tone[size_t(i)] = short(16384 * std::sin(2 * M_PI * frequency * i / rate));
    std::vector<unsigned char> out(size_t(frames) * 5 / 4 + 7200);
    int n = lame_encode_buffer(lame, tone.data(), channels == 1 ? nullptr : tone.data(), frames, out.data(),
                               int(out.size()));
    QByteArray mp3(reinterpret_cast<const char*>(out.data()), n);
    n = lame_encode_flush(lame, out.data(), int(out.size()));
    mp3.append(reinterpret_cast<const char*>(out.data()), n);
    lame_close(lame);
    return mp3;
}

inline bool WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// True when `pactl info` reaches a sound server (tools/test starts one with the null sink).
inline bool SoundServerRunning() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

}  // namespace k9test
