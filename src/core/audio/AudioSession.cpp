/*
 * Holds one lazily created capture engine and one player engine, each from the session's factory
 * or else the process-wide default. OpenCapture and PreparePlayer each make their engine on first
 * use, pick a device by name filter and keep it; any open failure drops the engine so the next
 * call starts afresh. Errors from engines or the session land in m_lastError. The end of playback
 * crosses from the engine thread as a queued EventPlaybackMsg.
 */
#include "core/audio/AudioSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <mutex>

#include "core/base/Log.h"

namespace k9 {

namespace {

// Guards the process-wide default factory, which SetDefaultEngineFactory writes and CreateEngine
// reads, possibly from the loading thread.
std::mutex g_factoryMutex;
AudioEngineFactory g_defaultFactory;

QString TranslatedText(const char* text) { return QCoreApplication::translate("AudioSession", text); }

}  // namespace

AudioSession::AudioSession(AudioEngineFactory factory) : m_factory(std::move(factory)) {}

AudioSession::~AudioSession() { Release(); }

void AudioSession::SetDefaultEngineFactory(AudioEngineFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_defaultFactory = std::move(factory);
}

int AudioSession::MatchDevice(const QStringList& names, const QString& filter) {
    // An empty filter yields -1 (the default device) instead of matching the first name, since
    // every string contains the empty string.
    if (filter.isEmpty()) return -1;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].contains(filter, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

std::unique_ptr<IAudioEngine> AudioSession::CreateEngine() {
    // The session's own factory wins; the default is copied under the lock, so a concurrent
    // SetDefaultEngineFactory cannot change it mid-call.
    AudioEngineFactory factory = m_factory;
    if (!factory) {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_defaultFactory;
    }
    std::unique_ptr<IAudioEngine> engine = factory ? factory() : nullptr;
    if (!engine) {
        m_lastError = TranslatedText("没有可用的音频系统！");
        K9_FAIL("no audio engine available");
    }
    return engine;
}

bool AudioSession::OpenCapture(const QString& filter, const QString& path) {
    // An existing capture engine is reused: device choice and opening happen only on the first
    // call, and later calls just switch the recording file.
    if (!m_capture) {
        m_capture = CreateEngine();
        if (!m_capture) return false;
        m_capture->SetOption(1, 100);
        QStringList names;
        const int count = m_capture->InputDeviceCount();
        for (int i = 0; i < count; ++i) names << m_capture->InputDevice(i).name;
        const int index = MatchDevice(names, filter);
        if (index >= 0) {
            K9_TRACE("recording from \"%s\" (matches \"%s\")", qUtf8Printable(names[index]),
                     qUtf8Printable(filter));
        } else {
            K9_TRACE("no input device matches \"%s\"; recording from the default input",
                     qUtf8Printable(filter));
        }
        // An index of -1 selects the default input. On failure the engine is dropped, so the next
        // call selects and opens again.
        if (!m_capture->SelectInputDevice(index) ||
            !m_capture->Open(QString::fromLatin1(IAudioEngine::kCaptureUrl))) {
            m_lastError = m_capture->LastError();
            K9_FAIL("cannot open the capture: %s", qUtf8Printable(m_lastError));
            m_capture.reset();
            return false;
        }
    }
    if (!m_capture->RecordToFile(path)) {
        m_lastError = m_capture->LastError();
        K9_FAIL("cannot record to %s: %s", qUtf8Printable(path), qUtf8Printable(m_lastError));
        // A failed RecordToFile also releases the engine, so the next OpenCapture rebuilds it from
        // scratch.
        m_capture.reset();
        return false;
    }
    return true;
}

bool AudioSession::PreparePlayer(const QString& filter) {
    // A player that already exists is kept, so a different filter has no effect until
    // ReleasePlayer.
    if (m_player) return true;
    m_player = CreateEngine();
    if (!m_player) return false;
    m_player->SetOption(2, 1);
    m_player->SetOption(3, 1);
    QStringList names;
    const int count = m_player->OutputDeviceCount();
    for (int i = 0; i < count; ++i) names << m_player->OutputDevice(i).name;
    const int index = MatchDevice(names, filter);
    if (index >= 0) {
        K9_TRACE("playing on \"%s\" (matches \"%s\")", qUtf8Printable(names[index]), qUtf8Printable(filter));
    } else {
        K9_TRACE("no output device matches \"%s\"; playing on the default output", qUtf8Printable(filter));
    }
    m_player->SelectOutputDevice(index);
    // Runs on the engine's thread; only end-of-playback is forwarded, through FireAsync, so
    // listeners receive it on the UI thread and can tell sessions apart by `session`.
    m_player->SetCallback([this](int code) {
        if (code != IAudioEngine::kPlaybackEnded) return;
        auto event = std::make_unique<EventPlaybackMsg>();
        event->session = this;
        event->code = code;
        NotifyCenter::Instance().FireAsync(std::move(event));
    });
    return true;
}

void AudioSession::FailPlayer(const QString& what) {
    // With no player left, the earlier error is kept rather than cleared.
    m_lastError = m_player ? m_player->LastError() : m_lastError;
    K9_FAIL("cannot play %s: %s", qUtf8Printable(what), qUtf8Printable(m_lastError));
    m_player.reset();
}

bool AudioSession::PlayFile(const QString& filter, const QString& path) {
    if (!PreparePlayer(filter)) return false;
    if (!m_player->Open(path)) {
        FailPlayer(path);
        return false;
    }
    return true;
}

bool AudioSession::PlayMemory(const QString& filter, const QByteArray& data, AudioMediaFormat format) {
    if (!PreparePlayer(filter)) return false;
    if (!m_player->OpenMemory(data, format)) {
        FailPlayer(QStringLiteral("data in memory"));
        return false;
    }
    return true;
}

bool AudioSession::PlayResource(const QString& name, const QString& filter) {
    QFile resource(name);
    if (!resource.open(QIODevice::ReadOnly)) {
        m_lastError = TranslatedText("播放失败，未找到资源！");
        K9_FAIL("no sound resource %s", qUtf8Printable(name));
        return false;
    }
    // The whole resource is read into memory and always played as MP3.
    return PlayMemory(filter, resource.readAll(), AudioMediaFormat::kMp3);
}

void AudioSession::StopPlayer() {
    if (m_player) m_player->Stop();
}

// False when there is no player to seek.
bool AudioSession::SeekPlayer(unsigned seconds) { return m_player && m_player->Seek(seconds); }

void AudioSession::ReleaseCapture() {
    if (!m_capture) return;
    m_capture->Stop();
    m_capture.reset();
}

void AudioSession::ReleasePlayer() {
    if (!m_player) return;
    m_player->Stop();
    m_player.reset();
}

void AudioSession::Release() {
    ReleaseCapture();
    ReleasePlayer();
}

void AudioSession::SetPending(const QString& filter, const QString& path) {
    m_pendingFilter = filter;
    m_pendingPath = path;
}

}  // namespace k9
