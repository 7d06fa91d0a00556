/*
 * Decodes MP3 data with libmad into a raw little-endian PCM temporary file on a worker thread,
 * then wraps that data in a WAV header. Start calls Cleanup, resets counters, format and paths,
 * and launches Run. Run loads the input and drives DecodeMp3, whose output callback passes each
 * frame to Output; it then writes the WAV and posts the result event. Cleanup sets the stop flag,
 * joins the worker and removes both temporary files.
 */
#include "core/sound/LibmadDecoder.h"

#include <mad.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/base/Events.h"
#include "core/base/Log.h"

namespace k9 {

namespace {

constexpr int kLowPriorityNice = 10;

QString NewTempName() {
    // The file is created and opened to reserve a unique name; with auto-remove off it stays on
    // disk, empty, when the object goes away, and an empty name means no file could be made.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/NvWavFormXXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) return {};
    return file.fileName();
}

// libmad's 28-bit fixed point to 16 bits: round, clip, shift; then the gain, truncated toward zero.
int16_t ToSample(mad_fixed_t value, float gain) {
    value += 1L << (MAD_F_FRACBITS - 16);
    value = std::clamp<mad_fixed_t>(value, -MAD_F_ONE, MAD_F_ONE - 1);
    // With libmad's 28 fraction bits the rounding adds 1 << 12, half of the lowest kept bit, and
    // the shift is by 13; after the clamp the results span −32768 … 32767.
    const int sample = int(value >> (MAD_F_FRACBITS + 1 - 16));
    return int16_t(float(sample) * gain);
}

}  // namespace

namespace {

struct MadContext {
    const QByteArray* input = nullptr;
    bool inputGiven = false;
    float gain = 1.0f;
    const CLibmadDecoder::FrameSink* sink = nullptr;
    std::vector<int16_t> samples;
};

mad_flow OnInput(void* data, mad_stream* stream) {
    auto* c = static_cast<MadContext*>(data);
    // libmad calls this whenever it needs data: the first call hands over the whole buffer and the
    // next one ends the run; empty input ends it at once.
    if (c->inputGiven || c->input->isEmpty()) return MAD_FLOW_STOP;
    c->inputGiven = true;
    mad_stream_buffer(stream, reinterpret_cast<const unsigned char*>(c->input->constData()),
                      static_cast<unsigned long>(c->input->size()));
    return MAD_FLOW_CONTINUE;
}

mad_flow OnOutput(void* data, const mad_header*, mad_pcm* pcm) {
    auto* c = static_cast<MadContext*>(data);
    // Clamped to at most 2 channels and 1152 samples, so one frame never holds more than 2304
    // values.
    const int channels = std::clamp<int>(pcm->channels, 0, 2);
    const int count = std::clamp<int>(pcm->length, 0, 1152);
    c->samples.resize(size_t(count) * size_t(channels));
    int16_t* out = c->samples.data();
    for (int i = 0; i < count; ++i) {
        for (int ch = 0; ch < channels; ++ch) *out++ = ToSample(pcm->samples[ch][i], c->gain);
    }
    return (*c->sink)(c->samples.data(), count, channels, pcm->samplerate) ? MAD_FLOW_CONTINUE : MAD_FLOW_STOP;
}

// Continuing on every error makes libmad move past bad data rather than end the run.
mad_flow OnError(void*, mad_stream*, mad_frame*) { return MAD_FLOW_CONTINUE; }

}  // namespace

void CLibmadDecoder::DecodeMp3(const QByteArray& mp3, float gain, const FrameSink& sink) {
    // libmad needs zero bytes after the last frame to decode it.
    const QByteArray input = mp3.isEmpty() ? mp3 : mp3 + QByteArray(MAD_BUFFER_GUARD, '\0');
    MadContext context;
    context.input = &input;
    context.gain = gain;
    context.sink = &sink;
    mad_decoder decoder;
    mad_decoder_init(&decoder, &context, OnInput, nullptr, nullptr, OnOutput, OnError, nullptr);
    mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
    mad_decoder_finish(&decoder);
}

CLibmadDecoder::CLibmadDecoder() = default;

CLibmadDecoder::~CLibmadDecoder() { Cleanup(); }

QString CLibmadDecoder::FindBuiltinResource(const QString& name) {
    // A name that is empty or contains '/' matches nothing, so only entries directly under :/mp3
    // are found.
    for (const QString& candidate :
         {QStringLiteral(":/mp3/%1").arg(name), QStringLiteral(":/mp3/%1.mp3").arg(name)}) {
        if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(candidate)) return candidate;
    }
    return {};
}

bool CLibmadDecoder::Start(const QString& source, int gainPercent, bool sourceIsResource, QObject* owner) {
    m_owner = owner;
    m_limitSeconds = kLimitSeconds;
    m_gain = float(std::clamp(gainPercent, 0, 100)) / 100.0f;
    // Cleanup joins the previous worker and deletes the previous run's files, including its WAV,
    // before the counters and format are reset for the new run.
    Cleanup();
    m_totalSamples = 0;
    m_format = WaveFormat{};
    m_output.resize(kOutputBufferSize);
    m_rawPath = NewTempName();
    if (m_rawPath.isEmpty()) {
        K9_FAIL("cannot create a temporary file in %s", qUtf8Printable(QDir::tempPath()));
        return false;
    }
    m_source = source.left(259);
    m_sourceIsResource = sourceIsResource;
    // Cleanup left the flag set; it is cleared only after the old worker has been joined and
    // before the new one starts.
    m_stop = false;
    m_thread = std::thread(&CLibmadDecoder::Run, this);
    return true;
}

void CLibmadDecoder::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

void CLibmadDecoder::Cleanup() {
    // Set first so a running worker's next Output call returns false and libmad stops, which lets
    // the join finish.
    m_stop = true;
    Wait();
    m_input.clear();
    m_input.squeeze();
    m_output.clear();
    m_output.shrink_to_fit();
    if (m_raw.isOpen()) m_raw.close();
    RemoveFile(m_rawPath);
    RemoveFile(m_wavPath);
}

void CLibmadDecoder::RemoveFile(QString& path) {
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path)) {
        K9_FAIL("cannot delete the temporary file %s", qUtf8Printable(path));
    }
    path.clear();
}

bool CLibmadDecoder::LoadInput() {
    QString path = m_source;
    if (m_sourceIsResource) {
        path = FindBuiltinResource(m_source);
        if (path.isEmpty()) {
            K9_FAIL("no built-in clip named %s", qUtf8Printable(m_source));
            return false;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        K9_FAIL("cannot read %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    m_input = file.read(kMaxInputBytes);
    return !m_input.isEmpty();
}

bool CLibmadDecoder::Output(const int16_t* samples, int count, int channels, unsigned rate) {
    if (m_stop.load() || m_rawFailed) return false;
    if (channels < 1 || rate == 0) return true;
    // The first frame written fixes the WAV format; later frames are compared against it.
    if (m_totalSamples == 0) {
        m_format = WaveFormat::Pcm(channels, int(rate), 16);
    } else if (channels != m_format.channels || rate != m_format.samplesPerSec) {
        // A frame in another format would garble the raw stream; it is left out.
        return true;
    }
    const size_t values = size_t(count) * size_t(channels);
    if (values * 2 > m_output.size()) return true;
    uint8_t* out = m_output.data();
    for (size_t i = 0; i < values; ++i) {
        *out++ = uint8_t(uint16_t(samples[i]) & 0xFF);
        *out++ = uint8_t(uint16_t(samples[i]) >> 8);
    }
    const qint64 bytes = qint64(values * 2);
    if (m_raw.write(reinterpret_cast<const char*>(m_output.data()), bytes) != bytes) {
        K9_FAIL("cannot write %s: %s", qUtf8Printable(m_rawPath), qUtf8Printable(m_raw.errorString()));
        m_rawFailed = true;
        return false;
    }
    m_totalSamples += count;
    // Counts samples per channel. Example: at 44100 Hz, the frame that brings the total to 882000
    // or more gives 20, which is not below the limit, so that frame is kept and decoding stops.
    return int(double(m_totalSamples) / double(rate)) < m_limitSeconds;
}

bool CLibmadDecoder::WriteWav() {
    m_raw.close();
    QFile raw(m_rawPath);
    if (!raw.open(QIODevice::ReadOnly)) return false;
    const QByteArray pcm = raw.readAll();
    raw.close();
    // The raw file is deleted before the WAV is created, so a run that gets this far leaves at
    // most the WAV behind.
    QFile::remove(m_rawPath);
    m_rawPath.clear();
    if (!m_wavPath.isEmpty()) QFile::remove(m_wavPath);
    m_wavPath = NewTempName();
    if (m_wavPath.isEmpty()) return false;
    QFile wav(m_wavPath);
    const auto header = MakeWaveHeader(m_format, uint32_t(pcm.size()));
    const bool ok =
        wav.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        wav.write(reinterpret_cast<const char*>(header.data()), kWaveHeaderSize) == kWaveHeaderSize &&
        wav.write(pcm) == pcm.size() && wav.flush();
    if (!ok) {
        K9_FAIL("cannot write %s: %s", qUtf8Printable(m_wavPath), qUtf8Printable(wav.errorString()));
        wav.close();
        QFile::remove(m_wavPath);
        m_wavPath.clear();
    }
    return ok;
}

void CLibmadDecoder::Run() {
    // Decoding competes with the interface for the processor; the interface wins.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kLowPriorityNice);
    m_rawFailed = false;
    bool ok = false;
    m_raw.setFileName(m_rawPath);
    if (LoadInput() && m_raw.open(QIODevice::WriteOnly | QIODevice::Append)) {
        DecodeMp3(m_input, m_gain, [this](const int16_t* samples, int count, int channels, unsigned rate) {
            return Output(samples, count, channels, rate);
        });
        // The short-circuit runs WriteWav only when frames were written, no write failed and no
        // stop was asked for.
        ok = m_totalSamples > 0 && !m_rawFailed && !m_stop.load() && WriteWav();
    }
    if (m_raw.isOpen()) m_raw.close();
    m_input.clear();
    // A stopped run posts no event; Cleanup, which stopped it, deletes its files after the join.
    if (m_stop.load()) return;
    if (!ok) K9_FAIL("nothing decodable in %s", qUtf8Printable(m_source));
    auto event = std::make_unique<EventDecoderFinsh>();
    event->wavPath = ok ? m_wavPath : QString();
    event->status = ok ? 1 : 0;
    event->SetSender(m_owner.data());
    NotifyCenter::Instance().FireAsync(std::move(event));
}

}  // namespace k9
