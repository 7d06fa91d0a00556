/*
 * Drives PulseAudio through a threaded main loop that the engine owns. Connect creates the loop
 * and context on first use, and later calls reach them under LoopLock. Open or OpenMemory picks
 * play or capture mode, then Start builds a stream. For playback, the write callback pulls decoded
 * MP3 samples through FillPlayback. For capture, the read callback hands frames to EncodeCapture,
 * which writes LAME output into the file set by RecordToFile. Stop and Seek reset positions,
 * FinishRecording flushes the encoder, and the destructor releases stream, context and loop in
 * that order.
 */
#include "platform/PulseAudioEngine.h"

#include <lame/lame.h>
#include <pulse/pulseaudio.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>

#include "core/base/Log.h"
#include "platform/Mp3Stream.h"

namespace k9 {

namespace {

// Upper bound on how long Connect blocks waiting for the context to become ready; past it the
// attempt fails with the timeout text.
constexpr pa_usec_t kConnectTimeoutUsec = 5 * PA_USEC_PER_SEC;
// Target playback buffer, turned into bytes per stream spec for tlength; at 44100 Hz stereo 16-bit
// that is 1764 frames, 7056 bytes.
constexpr pa_usec_t kPlaybackBufferUsec = 40 * PA_USEC_PER_MSEC;
// Minimum request size, so the server asks for data in chunks of about 10 ms and FillPlayback runs
// often enough for the levels to follow the sound.
constexpr pa_usec_t kPlaybackRequestUsec = 10 * PA_USEC_PER_MSEC;
// Capture fragment size; at 48 kHz stereo 16-bit this is 960 frames, 3840 bytes per read callback.
constexpr pa_usec_t kCaptureFragmentUsec = 20 * PA_USEC_PER_MSEC;

QString Tr(const char* text) { return QCoreApplication::translate("PulseAudioEngine", text); }

// Gives an empty string when there is no property list or the key is absent.
QString Prop(const pa_proplist* props, const char* key) {
    const char* value = props ? pa_proplist_gets(props, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// Peak of one channel of interleaved stereo: offset 0 steps over the left samples, 1 over the
// right. The result is scaled to 0..100, e.g. a largest magnitude of 16384 gives 16384*100/32767 =
// 50, and the result is capped at 100.
int Peak(const int16_t* samples, size_t count, size_t offset) {
    int peak = 0;
    for (size_t i = offset; i < count; i += 2) peak = std::max(peak, std::abs(int(samples[i])));
    return std::min(100, peak * 100 / 32767);
}

// Holds the main-loop lock for a scope, unless the caller already runs on the loop's thread.
class LoopLock {
  public:
    // No lock is taken on the loop's own thread, where callbacks already hold it and must not take
    // it again, nor when there is no loop yet.
    explicit LoopLock(pa_threaded_mainloop* loop)
        : m_loop(loop && !pa_threaded_mainloop_in_thread(loop) ? loop : nullptr) {
        if (m_loop) pa_threaded_mainloop_lock(m_loop);
    }
    ~LoopLock() {
        if (m_loop) pa_threaded_mainloop_unlock(m_loop);
    }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    pa_threaded_mainloop* m_loop;
};

// User data for the list callbacks: the loop to signal at the end of the list and the vector to
// fill.
struct DeviceList {
    pa_threaded_mainloop* loop;
    std::vector<AudioDeviceInfo>* devices;
};

}  // namespace

// The description is always first; each further name is added only if it is non-empty and not
// already present. E.g. description "USB Audio", product "USB Audio", vendor "Vendor" and an empty
// card give "USB Audio | Vendor".
QString PulseAudioEngine::DeviceMatchText(const QString& description, const QString& product,
                                          const QString& vendor, const QString& card) {
    QStringList parts{description};
    for (const QString& part : {product, vendor, card}) {
        if (!part.isEmpty() && !parts.contains(part)) parts << part;
    }
    return parts.join(QStringLiteral(" | "));
}

PulseAudioEngine::PulseAudioEngine() = default;

// Stop takes the loop lock itself, so it runs before the lock is taken here; the stream and
// context are released under the lock, and the loop thread is stopped only after unlocking.
PulseAudioEngine::~PulseAudioEngine() {
    Stop();
    FinishRecording();
    if (!m_loop) return;
    pa_threaded_mainloop_lock(m_loop);
    DisconnectStream();
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    // pa_threaded_mainloop_stop must be called without holding the lock, so it comes after the
    // unlock.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

// The message is stored under the loop lock because loop-thread callbacks also write m_error;
// logging happens after release.
void PulseAudioEngine::Fail(const QString& text) {
    {
        LoopLock lock(m_loop);
        m_error = text;
    }
    K9_FAIL("%s", qUtf8Printable(text));
}

QString PulseAudioEngine::LastError() const {
    LoopLock lock(m_loop);
    return m_error;
}

// Options are accepted and ignored; every call reports success.
bool PulseAudioEngine::SetOption(int, int) { return true; }

// Wakes the thread waiting in Connect on any context state change; the waiting loop rechecks the
// state itself.
void PulseAudioEngine::OnContextState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseAudioEngine*>(self)->m_loop, 0);
}

// An existing context is never reconnected: a ready one returns true at once, and one that dropped
// afterwards is only reported.
bool PulseAudioEngine::Connect() {
    if (m_context) {
        LoopLock lock(m_loop);
        if (pa_context_get_state(m_context) == PA_CONTEXT_READY) return true;
        m_error = Tr("与音频服务的连接已断开");
        return false;
    }
    // One attempt per engine: a server that is not there would otherwise cost a timeout per call.
    if (m_connectFailed) return false;
    // Set before trying, so any failure below leaves it set; only the success path at the end
    // clears it.
    m_connectFailed = true;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        if (m_loop) pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        Fail(Tr("无法启动音频线程"));
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    // The context is created under the lock because the loop thread is already running.
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "k9panel");
    pa_context_set_state_callback(m_context, OnContextState, this);
    // NOAUTOSPAWN starts no server when none runs; the connection completes asynchronously and is
    // seen through the state callback.
    bool ok = pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    if (ok) {
        m_connectTimedOut = false;
        // A one-shot timer on the loop sets m_connectTimedOut and wakes the waiter, so the wait
        // below ends even if the server never answers.
        pa_time_event* timer = pa_context_rttime_new(
            m_context, pa_rtclock_now() + kConnectTimeoutUsec,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
                auto* engine = static_cast<PulseAudioEngine*>(self);
                engine->m_connectTimedOut = true;
                pa_threaded_mainloop_signal(engine->m_loop, 0);
            },
            this);
        // Waits until the context is ready, has failed or terminated, or the timer fired; the wait
        // releases the lock while sleeping so callbacks can run.
        while (true) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state) || m_connectTimedOut) break;
            pa_threaded_mainloop_wait(m_loop);
        }
        // The timer is freed whether or not it fired, still under the lock.
        pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
        ok = pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }
    QString reason;
    if (!ok) {
        reason =
            m_connectTimedOut ? Tr("连接超时") : QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
        // The callback is detached before disconnecting so no late state change signals a loop
        // that is about to be freed.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    if (!ok) {
        // With m_loop reset to null, later LoopLock and Stop calls do nothing, and m_connectFailed
        // keeps Connect from trying again.
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        Fail(Tr("无法连接音频服务（PulseAudio）：%1").arg(reason));
        return false;
    }
    m_connectFailed = false;
    K9_TRACE("connected to the sound server (%s)", pa_context_get_server(m_context));
    return true;
}

// Fills m_outputs or m_inputs synchronously: the list request runs on the loop while this thread
// waits, with the lock released, until the callback signals the end of the list. Any failure
// leaves the vector empty.
bool PulseAudioEngine::ListDevices(bool outputs) {
    std::vector<AudioDeviceInfo>& devices = outputs ? m_outputs : m_inputs;
    devices.clear();
    if (!Connect()) return false;
    LoopLock lock(m_loop);
    DeviceList list{m_loop, &devices};
    pa_operation* op = nullptr;
    if (outputs) {
        op = pa_context_get_sink_info_list(
            m_context,
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* l = static_cast<DeviceList*>(data);
                // The callback runs once per device and then once with eol set; only that last
                // call ends the wait.
                if (eol || !info) {
                    pa_threaded_mainloop_signal(l->loop, 0);
                    return;
                }
                l->devices->push_back({QString::fromUtf8(info->name),
                                       DeviceMatchText(QString::fromUtf8(info->description),
                                                       Prop(info->proplist, PA_PROP_DEVICE_PRODUCT_NAME),
                                                       Prop(info->proplist, PA_PROP_DEVICE_VENDOR_NAME),
                                                       Prop(info->proplist, "alsa.card_name"))});
            },
            &list);
    } else {
        op = pa_context_get_source_info_list(
            m_context,
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* l = static_cast<DeviceList*>(data);
                if (eol || !info) {
                    pa_threaded_mainloop_signal(l->loop, 0);
                    return;
                }
                if (info->monitor_of_sink != PA_INVALID_INDEX) return;  // what a sink plays, not an input
                l->devices->push_back({QString::fromUtf8(info->name),
                                       DeviceMatchText(QString::fromUtf8(info->description),
                                                       Prop(info->proplist, PA_PROP_DEVICE_PRODUCT_NAME),
                                                       Prop(info->proplist, PA_PROP_DEVICE_VENDOR_NAME),
                                                       Prop(info->proplist, "alsa.card_name"))});
            },
            &list);
    }
    // A null operation means the request could not be issued; the vector stays empty.
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(m_loop);
    pa_operation_unref(op);
    return true;
}

int PulseAudioEngine::OutputDeviceCount() {
    // A failed listing leaves the flag false so a later call tries again, though Connect itself
    // does not retry after its first failure.
    if (!m_outputsListed) m_outputsListed = ListDevices(true);
    return int(m_outputs.size());
}

AudioDeviceInfo PulseAudioEngine::OutputDevice(int index) {
    // An index out of range yields an empty info.
    return index >= 0 && index < int(m_outputs.size()) ? m_outputs[size_t(index)] : AudioDeviceInfo{};
}

bool PulseAudioEngine::SelectOutputDevice(int index) {
    // An index out of range gives an empty id, which means the server's default device; the choice
    // applies from the next Start.
    m_outputId = OutputDevice(index).id;
    return true;
}

int PulseAudioEngine::InputDeviceCount() {
    if (!m_inputsListed) m_inputsListed = ListDevices(false);
    return int(m_inputs.size());
}

AudioDeviceInfo PulseAudioEngine::InputDevice(int index) {
    return index >= 0 && index < int(m_inputs.size()) ? m_inputs[size_t(index)] : AudioDeviceInfo{};
}

bool PulseAudioEngine::SelectInputDevice(int index) {
    m_inputId = InputDevice(index).id;
    return true;
}

// Stop comes first so any running stream ends before the mode changes. The capture source only
// connects and sets the mode; recording needs RecordToFile before Start.
bool PulseAudioEngine::Open(const QString& source) {
    Stop();
    if (source == QLatin1String(kCaptureUrl)) {
        if (!Connect()) return false;
        m_mode = Mode::kCapture;
        return true;
    }
    QFile file(source);
    if (!file.exists()) {
        Fail(Tr("找不到音频文件：%1").arg(source));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(Tr("无法打开音频文件：%1（%2）").arg(source, file.errorString()));
        return false;
    }
    const QByteArray data = file.readAll();
    if (data.isEmpty()) {
        Fail(Tr("音频文件为空：%1").arg(source));
        return false;
    }
    // Every file is handed over as MP3; on failure the loader's error is combined with the path.
    if (!OpenMemory(data, AudioMediaFormat::kMp3)) {
        Fail(QStringLiteral("%1：%2").arg(LastError(), source));
        return false;
    }
    return true;
}

// The data is loaded before connecting, so an unreadable MP3 fails without touching the server;
// the new stream and position are swapped in under the loop lock.
bool PulseAudioEngine::OpenMemory(const QByteArray& data, AudioMediaFormat format) {
    Stop();
    if (format != AudioMediaFormat::kMp3) {
        Fail(Tr("不支持的音频格式"));
        return false;
    }
    auto mp3 = std::make_unique<Mp3Stream>();
    QString error;
    if (!mp3->Load(data, error)) {
        Fail(error);
        return false;
    }
    if (!Connect()) return false;
    LoopLock lock(m_loop);
    m_mp3 = std::move(mp3);
    m_mode = Mode::kPlay;
    m_framesWritten = 0;
    m_ended = false;
    return true;
}

// Only valid after opening the capture source. An earlier recording is stopped and flushed before
// the file is truncated.
bool PulseAudioEngine::RecordToFile(const QString& path) {
    if (m_mode != Mode::kCapture) {
        Fail(Tr("录音设备尚未打开"));
        return false;
    }
    Stop();
    FinishRecording();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail(Tr("无法写入录音文件：%1（%2）").arg(path, m_file.errorString()));
        return false;
    }
    // The encoder takes 48 kHz stereo input at 128 kbit/s with no VBR tag, matching the spec
    // StartCapture uses.
    m_lame = lame_init();
    if (m_lame) {
        lame_set_in_samplerate(m_lame, kCaptureRate);
        lame_set_num_channels(m_lame, 2);
        lame_set_brate(m_lame, 128);
        lame_set_quality(m_lame, 7);
        lame_set_bWriteVbrTag(m_lame, 0);
    }
    // FinishRecording releases a partly set-up encoder and closes the file just opened.
    if (!m_lame || lame_init_params(m_lame) < 0) {
        FinishRecording();
        Fail(Tr("无法初始化MP3编码器"));
        return false;
    }
    m_framesRecorded = 0;
    m_writeFailed = false;
    return true;
}

// Flushes the encoder's remaining frames into a buffer of 7200 bytes, the size LAME asks for when
// flushing, then closes encoder and file; with neither open it does nothing.
void PulseAudioEngine::FinishRecording() {
    if (m_lame) {
        m_mp3Buffer.resize(7200);
        const int n = lame_encode_flush(m_lame, m_mp3Buffer.data(), int(m_mp3Buffer.size()));
        if (n > 0 && m_file.isOpen()) m_file.write(reinterpret_cast<const char*>(m_mp3Buffer.data()), n);
        lame_close(m_lame);
        m_lame = nullptr;
    }
    if (m_file.isOpen()) m_file.close();
}

// Runs on the loop thread. Only a stream marked running records a failure here; the signal is sent
// on every change so WaitForStream can recheck the state.
void PulseAudioEngine::OnStreamState(pa_stream* stream, void* self) {
    auto* engine = static_cast<PulseAudioEngine*>(self);
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED && engine->m_running) {
        engine->m_error =
            Tr("音频设备不可用：%1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(engine->m_context))));
        engine->m_running = false;
        engine->m_levelLeft = engine->m_levelRight = 0;
        K9_FAIL("%s", qUtf8Printable(engine->m_error));
    }
    pa_threaded_mainloop_signal(engine->m_loop, 0);
}

// Called with the lock held. On failure the stream is already disconnected, so m_stream is null
// when this returns false.
bool PulseAudioEngine::WaitForStream() {
    while (true) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state)) break;
        pa_threaded_mainloop_wait(m_loop);
    }
    m_error = Tr("音频设备不可用：%1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
    K9_FAIL("%s", qUtf8Printable(m_error));
    DisconnectStream();
    return false;
}

// A pending drain is cancelled first so OnDrained cannot act on a stream being dropped; callbacks
// are detached before disconnecting so none reaches the engine afterwards.
void PulseAudioEngine::DisconnectStream() {
    if (m_drain) {
        pa_operation_cancel(m_drain);
        pa_operation_unref(m_drain);
        m_drain = nullptr;
    }
    if (!m_stream) return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

// Already running counts as success. Playback needs nothing more; capture also needs the encoder
// that RecordToFile sets up.
bool PulseAudioEngine::Start() {
    if (IsRunning()) return true;
    switch (m_mode) {
        case Mode::kPlay:
            return Connect() && StartPlayback();
        case Mode::kCapture:
            if (!m_lame) {
                Fail(Tr("尚未指定录音文件"));
                return false;
            }
            return Connect() && StartCapture();
        case Mode::kNone:
            break;
    }
    Fail(Tr("没有打开的音频"));
    return false;
}

// After playback reached its end it restarts from the first sample; otherwise it resumes at the
// current position, which Stop rewinds and Seek moves.
bool PulseAudioEngine::StartPlayback() {
    LoopLock lock(m_loop);
    DisconnectStream();
    if (m_ended) {
        m_framesWritten = m_mp3->SeekToSample(0);
        m_ended = false;
    }
    m_pending.clear();
    // Stereo signed 16-bit at the file's own sample rate, so decoded samples are written unchanged
    // apart from volume.
    const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(m_mp3->SampleRate()), 2};
    m_stream = pa_stream_new(m_context, "k9panel playback", &spec, nullptr);
    if (!m_stream) {
        m_error = Tr("无法创建播放流");
        return false;
    }
    pa_stream_set_state_callback(m_stream, OnStreamState, this);
    pa_stream_set_write_callback(m_stream, OnWrite, this);
    pa_buffer_attr attr;
    // -1 lets the server choose maxlength, prebuf and fragsize; only the target length and the
    // minimum request are fixed.
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(pa_usec_to_bytes(kPlaybackBufferUsec, &spec));
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(pa_usec_to_bytes(kPlaybackRequestUsec, &spec));
    attr.fragsize = uint32_t(-1);
    // ADJUST_LATENCY sizes the server buffers so the total latency follows tlength; the timing
    // flags keep pa_stream_get_latency current for PlayedMs.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
    // An empty id connects to the server's default sink.
    const QByteArray device = m_outputId.toUtf8();
    // Set before connecting so OnStreamState also reports a failure during start-up.
    m_running = true;
    if (pa_stream_connect_playback(m_stream, device.isEmpty() ? nullptr : device.constData(), &attr, flags,
                                   nullptr, nullptr) < 0 ||
        !WaitForStream()) {
        m_running = false;
        // m_stream is still set only when the connect call itself failed, since WaitForStream
        // disconnects on its own failures.
        if (m_stream) {
            m_error =
                Tr("音频设备不可用：%1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
            DisconnectStream();
        }
        return false;
    }
    return true;
}

void PulseAudioEngine::OnWrite(pa_stream*, size_t bytes, void* self) {
    static_cast<PulseAudioEngine*>(self)->FillPlayback(bytes);
}

// Runs on the loop thread from the write callback, or under the lock from Seek. The request is cut
// to whole stereo frames, e.g. 4410 bytes give 2205 samples, rounded down to 2204. Decoding stops
// once enough samples are pending or the decoder has no more.
void PulseAudioEngine::FillPlayback(size_t bytes) {
    // Nothing is written while a drain is pending, after the end, or with no stream or data.
    if (!m_stream || m_drain || m_ended || !m_mp3) return;
    const size_t wanted = bytes / sizeof(int16_t) & ~size_t(1);
    bool more = true;
    while (m_pending.size() < wanted && (more = m_mp3->DecodeNext(m_pending))) {
    }
    const size_t count = std::min(wanted, m_pending.size());
    if (count > 0) {
        // Volume is applied in place per channel, with even indices using the left percentage and
        // odd ones the right; e.g. sample 20000 at 50 becomes 10000.
        for (size_t i = 0; i < count; ++i) m_pending[i] = int16_t(m_pending[i] * m_volume[i & 1] / 100);
        m_levelLeft = Peak(m_pending.data(), count, 0);
        m_levelRight = Peak(m_pending.data(), count, 1);
        pa_stream_write(m_stream, m_pending.data(), count * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE);
        // Any samples past count stay pending for the next request.
        m_pending.erase(m_pending.begin(), m_pending.begin() + ptrdiff_t(count));
        m_framesWritten += count / 2;
    }
    // more turns false only when the decoder was asked and had nothing left, so the drain starts
    // only once the data is exhausted and every pending sample has been written.
    if (!more && m_pending.empty()) m_drain = pa_stream_drain(m_stream, OnDrained, this);
}

// Runs on the loop thread. An unsuccessful drain only clears the operation; a finished drain marks
// the end, stops running, zeroes the levels and raises the playback-ended callback.
void PulseAudioEngine::OnDrained(pa_stream*, int success, void* self) {
    auto* engine = static_cast<PulseAudioEngine*>(self);
    if (engine->m_drain) {
        pa_operation_unref(engine->m_drain);
        engine->m_drain = nullptr;
    }
    if (!success) return;
    engine->m_ended = true;
    engine->m_running = false;
    engine->m_levelLeft = engine->m_levelRight = 0;
    if (engine->m_callback) engine->m_callback(kPlaybackEnded);
}

bool PulseAudioEngine::StartCapture() {
    LoopLock lock(m_loop);
    DisconnectStream();
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kCaptureRate, 2};
    m_stream = pa_stream_new(m_context, "k9panel recording", &spec, nullptr);
    if (!m_stream) {
        m_error = Tr("无法创建录音流");
        return false;
    }
    pa_stream_set_state_callback(m_stream, OnStreamState, this);
    pa_stream_set_read_callback(m_stream, OnRead, this);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // For recording only fragsize matters; it sets how much the server delivers per read callback.
    attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(pa_usec_to_bytes(kCaptureFragmentUsec, &spec));
    const QByteArray device = m_inputId.toUtf8();
    m_running = true;
    if (pa_stream_connect_record(m_stream, device.isEmpty() ? nullptr : device.constData(), &attr,
                                 PA_STREAM_ADJUST_LATENCY) < 0 ||
        !WaitForStream()) {
        m_running = false;
        if (m_stream) {
            m_error =
                Tr("音频设备不可用：%1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(m_context))));
            DisconnectStream();
        }
        return false;
    }
    return true;
}

void PulseAudioEngine::OnRead(pa_stream*, size_t, void* self) {
    static_cast<PulseAudioEngine*>(self)->ReadCapture();
}

// Reads everything readable. Each peek yields one fragment, which must be dropped before the next
// peek. A null pointer with a nonzero size is a hole in the stream, encoded as silence of the same
// length.
void PulseAudioEngine::ReadCapture() {
    while (m_stream && pa_stream_readable_size(m_stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0) break;
        // Four bytes per frame, two 16-bit samples.
        const size_t frames = bytes / (2 * sizeof(int16_t));
        if (data) {
            EncodeCapture(static_cast<const int16_t*>(data), frames);
        } else {
            const std::vector<int16_t> silence(frames * 2, 0);  // a gap in the capture keeps its length
            EncodeCapture(silence.data(), frames);
        }
        pa_stream_drop(m_stream);
    }
}

void PulseAudioEngine::EncodeCapture(const int16_t* samples, size_t frames) {
    if (!m_lame || frames == 0) return;
    m_levelLeft = Peak(samples, frames * 2, 0);
    m_levelRight = Peak(samples, frames * 2, 1);
    m_framesRecorded += frames;
    m_mp3Buffer.resize(frames * 5 / 4 + 7200);
    const int n = lame_encode_buffer_interleaved(m_lame, const_cast<short*>(samples), int(frames),
                                                 m_mp3Buffer.data(), int(m_mp3Buffer.size()));
    // Only the first failed write is reported; encoding goes on afterwards without repeating the
    // error.
    if (n > 0 && m_file.write(reinterpret_cast<const char*>(m_mp3Buffer.data()), n) != n && !m_writeFailed) {
        m_writeFailed = true;
        m_error = Tr("录音文件写入失败：%1").arg(m_file.errorString());
        K9_FAIL("%s", qUtf8Printable(m_error));
    }
}

// Milliseconds actually heard: frames written minus those the server still holds by its latency
// estimate. E.g. 44100 frames at 44100 Hz with 40000 µs latency gives 44100 − 1764 = 42336 frames,
// 960 ms. The min keeps the subtraction from wrapping, and after the end the full length is
// reported.
unsigned long long PulseAudioEngine::PlayedMs() {
    if (!m_mp3) return 0;
    const unsigned long long rate = unsigned(m_mp3->SampleRate());
    if (m_ended) return m_mp3->TotalSamples() * 1000 / rate;
    unsigned long long frames = m_framesWritten;
    pa_usec_t latency = 0;
    int negative = 0;
    if (m_stream && pa_stream_get_latency(m_stream, &latency, &negative) == 0 && !negative) {
        frames -= std::min<unsigned long long>(frames, latency * rate / PA_USEC_PER_SEC);
    }
    return frames * 1000 / rate;
}

// Length in milliseconds, with totalSeconds rounded to the nearest second, e.g. 61500 ms gives 62
// s, 1 min 2 s. During capture it is the length recorded so far.
bool PulseAudioEngine::GetMediaInfo(AudioMediaInfo& info) {
    LoopLock lock(m_loop);
    info = {};
    info.unitsPerSecond = 1000;
    if (m_mode == Mode::kPlay && m_mp3) {
        info.totalLength = m_mp3->TotalSamples() * 1000 / unsigned(m_mp3->SampleRate());
    } else if (m_mode == Mode::kCapture) {
        info.totalLength = m_framesRecorded * 1000 / kCaptureRate;
    } else {
        return false;
    }
    info.totalSeconds = unsigned((info.totalLength + 500) / 1000);
    info.hours = info.totalSeconds / 3600;
    info.minutes = info.totalSeconds % 3600 / 60;
    info.seconds = info.totalSeconds % 60;
    return true;
}

// After the end, position reads 0 while elapsed keeps the full length; this split truncates to
// seconds, unlike GetMediaInfo, which rounds.
bool PulseAudioEngine::GetStatus(AudioStatus& status) {
    LoopLock lock(m_loop);
    status = {};
    if (m_mode == Mode::kPlay && m_mp3) {
        status.elapsed = PlayedMs();
        status.position = m_ended ? 0 : status.elapsed;
    } else if (m_mode == Mode::kCapture) {
        status.elapsed = status.position = m_framesRecorded * 1000 / kCaptureRate;
    } else {
        return false;
    }
    const unsigned long long s = status.elapsed / 1000;
    status.hours = unsigned(s / 3600);
    status.minutes = unsigned(s % 3600 / 60);
    status.seconds = unsigned(s % 60);
    return true;
}

// The target is capped at the last sample, e.g. 10 s at 44100 Hz is sample 441000. A pending drain
// is cancelled so playback can continue past an earlier end. SeekToSample's result becomes the
// write position, and queued server audio is flushed and refilled at once so the jump is heard
// without waiting for the next request.
bool PulseAudioEngine::Seek(unsigned seconds) {
    if (m_mode != Mode::kPlay || !m_mp3) {
        Fail(Tr("没有可定位的音频"));
        return false;
    }
    LoopLock lock(m_loop);
    if (m_drain) {
        pa_operation_cancel(m_drain);
        pa_operation_unref(m_drain);
        m_drain = nullptr;
    }
    const unsigned long long target =
        std::min<unsigned long long>(m_mp3->TotalSamples(), 1ULL * seconds * unsigned(m_mp3->SampleRate()));
    m_framesWritten = m_mp3->SeekToSample(target);
    m_pending.clear();
    m_ended = false;
    if (m_stream) {
        if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr)) pa_operation_unref(op);
        const size_t writable = pa_stream_writable_size(m_stream);
        // size_t(-1) is the error value of pa_stream_writable_size.
        if (writable != size_t(-1) && writable > 0) FillPlayback(writable);
    }
    return true;
}

// Does nothing before a loop exists. Playback is rewound so the next Start plays from the
// beginning; capture finishes the file, so recording again needs another RecordToFile.
void PulseAudioEngine::Stop() {
    if (!m_loop) return;
    {
        LoopLock lock(m_loop);
        DisconnectStream();
        m_running = false;
        m_levelLeft = m_levelRight = 0;
        if (m_mode == Mode::kPlay && m_mp3) {
            m_framesWritten = m_mp3->SeekToSample(0);
            m_pending.clear();
            m_ended = false;
        }
    }
    if (m_mode == Mode::kCapture) FinishRecording();
}

bool PulseAudioEngine::IsRunning() { return m_running; }

// Values are clamped to 0..100 and apply to samples written from now on, not to audio the server
// already holds.
bool PulseAudioEngine::SetVolume(int left, int right) {
    LoopLock lock(m_loop);
    m_volume[0] = std::clamp(left, 0, 100);
    m_volume[1] = std::clamp(right, 0, 100);
    return true;
}

// Reads atomics without the lock; levels read 0 whenever nothing is running.
bool PulseAudioEngine::GetLevels(int& left, int& right) {
    left = m_running ? m_levelLeft.load() : 0;
    right = m_running ? m_levelRight.load() : 0;
    return true;
}

// Set under the lock because OnDrained calls the callback from the loop thread.
void PulseAudioEngine::SetCallback(Callback callback) {
    LoopLock lock(m_loop);
    m_callback = std::move(callback);
}

}  // namespace k9
