#pragma once
// Sound files made at test time: PCM WAV images from a formula, and MP3 files encoded from them
// with the `lame` command, so no audio fixture is stored in the tree.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <functional>

#include "core/sound/WaveFile.h"

namespace k9test {

// 16-bit samples of `seconds` at `rate`, each channel a sine (440 Hz left, 660 Hz right).
inline QByteArray SinePcm(int rate, int channels, double seconds, double amplitude = 0.5) {
    const qsizetype frames = qsizetype(rate * seconds);
    QByteArray pcm(frames * channels * 2, '\0');
    for (qsizetype i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double f = c == 0 ? 440.0 : 660.0;
            const auto v =
                int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * f * double(i) / rate)));
            const qsizetype at = (i * channels + c) * 2;
            pcm[at] = char(uint16_t(v) & 0xFF);
            pcm[at + 1] = char(uint16_t(v) >> 8);
        }
    }
    return pcm;
}

inline QByteArray WaveImage(const k9::WaveFormat& format, const QByteArray& pcm) {
    const auto header = k9::MakeWaveHeader(format, uint32_t(pcm.size()));
    return QByteArray(reinterpret_cast<const char*>(header.data()), k9::kWaveHeaderSize) + pcm;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Encodes a sine WAV into `mp3Path` with lame (constant bit rate). False when lame failed.
inline bool MakeMp3(const QString& mp3Path, int rate, int channels, double seconds) {
    const QString wav = mp3Path + QStringLiteral(".src.wav");
    if (!WriteFile(wav,
                   WaveImage(k9::WaveFormat::Pcm(channels, rate, 16), SinePcm(rate, channels, seconds)))) {
        return false;
    }
    QProcess lame;
    lame.start(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("64"), QStringLiteral("-m"),
                channels == 1 ? QStringLiteral("m") : QStringLiteral("j"), QStringLiteral("--resample"),
                QString::number(rate / 1000.0), wav, mp3Path});
    const bool ok =
        lame.waitForFinished(60000) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
    QFile::remove(wav);
    return ok && QFile::exists(mp3Path);
}

inline int16_t SampleAt(const QByteArray& pcm, qsizetype index) {
    return int16_t(uint16_t(uint8_t(pcm[2 * index]) | uint8_t(pcm[2 * index + 1]) << 8));
}

// The temporary files of the sound loader in `dir`.
inline QStringList LoaderTempFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("NvWavForm*")}, QDir::Files);
}

}  // namespace k9test
