#pragma once
// CLibmadDecoder: turns an MP3 file or built-in MP3 resource into a PCM WAV file in the temporary
// folder, scaled by a gain and cut after the frame that reaches 20 seconds, on a worker thread of
// low priority. The result comes back as EventDecoderFinsh (queued to the UI thread; sender = the
// owner given to Start) with the WAV's path and status 1, or status 0 when nothing was decodable.
//
// Temporary files: the raw PCM file ("NvWavForm…") lives only while decoding; the WAV file
// ("NvWavForm…") is the result and is deleted by Cleanup, by the next Start and by the destructor,
// so an abandoned load leaves nothing behind.
//
// Threads: Start, Cleanup and the destructor run on the owner's thread; they join a running worker
// (it checks a stop flag after every frame, so the wait is short). The worker touches only the
// decoder's own members until it posts the event.

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "core/sound/WaveFile.h"

namespace k9 {

class CLibmadDecoder {
  public:
    static constexpr int kOutputBufferSize = 384000;
    static constexpr int kLimitSeconds = 20;
    // Only the first 20 seconds are used, so a larger file is read only this far (room for long
    // tags with cover pictures in front of the audio).
    static constexpr qint64 kMaxInputBytes = 64LL * 1024 * 1024;

    CLibmadDecoder();
    virtual ~CLibmadDecoder();
    CLibmadDecoder(const CLibmadDecoder&) = delete;
    CLibmadDecoder& operator=(const CLibmadDecoder&) = delete;

    // Starts decoding `source` (a file path, or with `sourceIsResource` the name of a built-in
    // clip) with gain percent / 100. False when no temporary file can be created.
    bool Start(const QString& source, int gainPercent, bool sourceIsResource, QObject* owner);
    // Joins the worker, frees the buffers and deletes the temporary files.
    void Cleanup();
    // Waits until the worker has finished (its event may still be queued).
    void Wait();

    // The WAV written by the last successful run (empty otherwise); valid after the event.
    QString WavPath() const { return m_wavPath; }
    WaveFormat OutputFormat() const { return m_format; }
    // Samples per channel decoded by the last run.
    qint64 SamplesDecoded() const { return m_totalSamples; }

    // Decodes MP3 data on the calling thread. `sink` gets each frame's 16-bit samples after the
    // gain (interleaved; `count` per channel) with the frame's channels and rate; returning false
    // stops decoding. Undecodable stretches are skipped.
    using FrameSink = std::function<bool(const int16_t* samples, int count, int channels, unsigned rate)>;
    static void DecodeMp3(const QByteArray& mp3, float gain, const FrameSink& sink);

    // Where the built-in clip `name` is looked up: ":/mp3/<name>", then ":/mp3/<name>.mp3".
    static QString FindBuiltinResource(const QString& name);

  private:
    void Run();
    bool LoadInput();
    bool WriteWav();
    void RemoveFile(QString& path);

    // Appends one frame to the raw PCM file; false to stop decoding.
    bool Output(const int16_t* samples, int count, int channels, unsigned rate);

    QPointer<QObject> m_owner;
    QString m_source;
    bool m_sourceIsResource = false;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    QByteArray m_input;
    std::vector<uint8_t> m_output;  // one frame's samples
    QFile m_raw;
    bool m_rawFailed = false;
    WaveFormat m_format;
    QString m_rawPath;
    QString m_wavPath;
    qint64 m_totalSamples = 0;
    int m_limitSeconds = kLimitSeconds;
    float m_gain = 1.0f;
};

}  // namespace k9
