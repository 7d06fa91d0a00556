/*
 * Implements load-sound. It checks the sound source, slot and volume, then decodes the MP3 with
 * CLibmadDecoder at a gain made from the chosen volume and the system master volume. The WAV is
 * converted with PrepareCardSound and sent to the card's slot with CSoundTransfer. Decoding and
 * transfer report back by events, so Decode and CSoundProgress each run a local event loop, with a
 * timeout, until their finishing event arrives. CheckLoadSound runs the same parse before the card
 * is opened, and RunLoadSound parses again inside the session.
 */
#include "cli/CliSoundCommands.h"

#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

#include "cli/CliSession.h"
#include "core/base/AppBase.h"
#include "core/base/Events.h"
#include "core/base/WindowMessage.h"
#include "core/device/HidDeviceBuilder.h"
#include "core/device/NvAudioProtocol.h"
#include "core/sound/CardSound.h"
#include "core/sound/LibmadDecoder.h"
#include "core/sound/MasterVolume.h"
#include "core/sound/MoodConfig.h"
#include "core/sound/SoundLoadFlag.h"
#include "core/sound/SoundTransfer.h"
#include "platform/PulseMasterVolume.h"

namespace k9 {

namespace {

// Decoding stops by itself after 20 s of sound; the transfer's exchanges are bounded each.
constexpr int kDecodeWaitMs = 5 * 60 * 1000;
// One hour as the bound on the progress wait; transfer.Wait still joins the transfer afterwards.
constexpr int kTransferWaitMs = 60 * 60 * 1000;

struct LoadSoundArgs {
    QString source;
    bool builtin = false;
    int slot = 0;
    int volume = -1;  // -1: the sound pad volume
};

ExitCode Fail(QString* error, ExitCode code, const QString& message) {
    *error = message;
    return code;
}

ExitCode ParseLoadSound(const CliOptions& options, LoadSoundArgs* out, QString* error) {
    const QStringList& a = options.args;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QString& arg = a[i];
        // Valued flags consume the next word. Any other word is the sound file, and a second
        // sound, whether a file or --builtin, is refused.
        const bool valued = arg == QLatin1String("--slot") || arg == QLatin1String("--volume") ||
                            arg == QLatin1String("--builtin");
        if (!valued) {
            if (!out->source.isEmpty())
                return Fail(error, ExitCode::kUsage, QStringLiteral("load-sound takes one sound"));
            out->source = arg;
            continue;
        }
        if (i + 1 >= a.size())
            return Fail(error, ExitCode::kUsage, QStringLiteral("%1 needs a value").arg(arg));
        const QString value = a[++i];
        if (arg == QLatin1String("--builtin")) {
            if (!out->source.isEmpty())
                return Fail(error, ExitCode::kUsage, QStringLiteral("load-sound takes one sound"));
            out->source = value;
            out->builtin = true;
        } else if (arg == QLatin1String("--slot")) {
            if (!ParseInt(value, &out->slot) || out->slot < 1 || out->slot > 3) {
                return Fail(error, ExitCode::kUsage, QStringLiteral("--slot must be 1, 2 or 3"));
            }
        } else if (!ParseInt(value, &out->volume) || out->volume < 0 || out->volume > 100) {
            return Fail(error, ExitCode::kUsage, QStringLiteral("--volume must be 0-100"));
        }
    }
    if (out->source.isEmpty())
        return Fail(error, ExitCode::kUsage, QStringLiteral("load-sound needs FILE or --builtin NAME"));
    // slot stays 0 until a valid --slot is read, so 0 means it was not given.
    if (out->slot == 0)
        return Fail(error, ExitCode::kUsage, QStringLiteral("load-sound needs --slot 1, 2 or 3"));
    // Built-in names are looked up among the resources. The error tells an unknown name apart from
    // a build without the :/mp3 resource folder.
    if (out->builtin) {
        if (CLibmadDecoder::FindBuiltinResource(out->source).isEmpty()) {
            return Fail(
                error, ExitCode::kFailure,
                QDir(QStringLiteral(":/mp3")).exists()
                    ? QStringLiteral("no built-in clip named %1").arg(out->source)
                    : QStringLiteral("built-in clips are not available in this build (%1)").arg(out->source));
        }
    } else {
        const QFileInfo file(out->source);
        if (!file.isFile() || !file.isReadable()) {
            return Fail(error, ExitCode::kFailure, QStringLiteral("cannot read %1").arg(out->source));
        }
        // The file is replaced by its absolute path before decoding.
        out->source = file.absoluteFilePath();
    }
    return ExitCode::kOk;
}

int SoundPadVolume(const CliOptions& options) {
    const QString path =
        CAppBase(options.dataDir).DataFolder() + QLatin1Char('/') + QLatin1String(MoodConfig::kFileName);
    // With no mood configuration file, the default volume for a new file is used and nothing is
    // loaded.
    if (!QFileInfo::exists(path)) return MoodConfig::kNewFileVolume;
    MoodConfig config;
    config.Load(path);
    return config.Volume();
}

// Receives the transfer's messages and shows the progress.
class CSoundProgress : public QObject {
  public:
    explicit CSoundProgress(bool quiet) : m_terminal(isatty(STDERR_FILENO) != 0), m_quiet(quiet) {}

    // If the finishing message came before Wait, no loop runs. Otherwise the loop ends on that
    // message or on the timeout. The result is true only when the transfer finished with WParam 0.
    bool Wait(int timeoutMs) {
        if (!m_done) {
            QTimer::singleShot(timeoutMs, &m_loop, &QEventLoop::quit);
            m_loop.exec();
        }
        // Ends the progress bar line on a terminal, once something was shown.
        if (m_terminal && m_started && !m_quiet) std::fputs("\n", stderr);
        return m_done && m_ok;
    }
    int Total() const { return m_total; }
    int Sent() const { return m_sent; }

  protected:
    void customEvent(QEvent* event) override {
        if (event->type() != WindowMessageEvent::Type()) return;
        const auto* m = static_cast<const WindowMessageEvent*>(event);
        switch (m->Message()) {
            case kMsgSoundTransfer1:
                m_started = true;
                // The start message carries the total byte count in LParam; later messages carry
                // the bytes sent in WParam.
                m_total = int(m->LParam());
                Show();
                break;
            case kMsgSoundTransfer2:
                m_sent = int(m->WParam());
                Show();
                break;
            case kMsgSoundTransfer3:
                m_done = true;
                // A WParam of 0 means the transfer succeeded.
                m_ok = m->WParam() == 0;
                m_loop.quit();
                break;
            default:
                break;
        }
    }

  private:
    void Show() {
        if (m_quiet) return;
        // Uses 64-bit math. For example, 3000 of 12000 bytes sent is 25%, which fills 25 * 30 /
        // 100 = 7 of the 30 bar cells. A zero total shows 100%.
        const int percent = m_total > 0 ? int(qint64(m_sent) * 100 / m_total) : 100;
        if (m_terminal) {
            constexpr int kWidth = 30;
            const int filled = percent * kWidth / 100;
            std::fprintf(stderr, "\r载入 [%s%s] %3d%% %d/%d", QByteArray(filled, '#').constData(),
                         QByteArray(kWidth - filled, '-').constData(), percent, m_sent, m_total);
        } else if (percent / 10 != m_lastTenth) {
            m_lastTenth = percent / 10;
            std::fprintf(stderr, "load-sound: %d%% (%d/%d bytes)\n", percent, m_sent, m_total);
        }
    }

    bool m_terminal;
    bool m_quiet;
    bool m_started = false;
    bool m_done = false;
    bool m_ok = false;
    int m_total = 0;
    int m_sent = 0;
    int m_lastTenth = -1;
    QEventLoop m_loop;
};

// Decodes and waits for the decoder's event; the WAV path, or empty when nothing was decodable.
bool Decode(CLibmadDecoder& decoder, const LoadSoundArgs& args, int gain, QString* wav) {
    QObject owner;
    QEventLoop loop;
    // status stays -1 when the loop ends by timeout, so a timeout counts as failure.
    int status = -1;
    NotifyCenter::Instance().Subscribe<EventDecoderFinsh>(&owner, [&](const EventDecoderFinsh& e) {
        status = e.status;
        *wav = e.wavPath;
        loop.quit();
    });
    // A failed Start returns at once, before the loop and the wait.
    if (!decoder.Start(args.source, gain, args.builtin, &owner)) return false;
    QTimer::singleShot(kDecodeWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The decoder is waited on even after a timeout, before its status is read.
    decoder.Wait();
    // Status 1 is success, and *wav then holds the path given by the event.
    return status == 1;
}

}  // namespace

ExitCode CheckLoadSound(const CliOptions& options, QString* error) {
    LoadSoundArgs args;
    return ParseLoadSound(options, &args, error);
}

ExitCode RunLoadSound(CCliSession& session, const CliOptions& options, QString* error) {
    LoadSoundArgs args;
    const ExitCode parsed = ParseLoadSound(options, &args, error);
    if (parsed != ExitCode::kOk) return parsed;
    const CSoundLoadScope loading;

    // The master volume reader is installed before the volume is read.
    InstallPulseMasterVolume();
    bool haveMaster = false;
    const int master = ReadMasterVolumePercent(&haveMaster);
    // An explicit --volume wins; otherwise the sound pad volume from the data folder's mood file
    // is used.
    const int volume = args.volume >= 0 ? args.volume : SoundPadVolume(options);
    const int gain = SoundGainPercent(volume, master);
    // The warning is kept out of JSON runs, where masterVolume is reported as null instead.
    if (!haveMaster && !options.json) {
        std::fputs("load-sound: no master volume (no sound server or default output): full volume assumed\n",
                   stderr);
    }

    CLibmadDecoder decoder;
    QString wav;
    if (!Decode(decoder, args, gain, &wav)) {
        return Fail(error, ExitCode::kFailure,
                    QStringLiteral("特效解码失败 (nothing decodable in %1)").arg(args.source));
    }
    QByteArray sound;
    const bool prepared = PrepareCardSound(wav, &sound);
    // Cleanup runs before the conversion result is checked, so the decoder's files are removed on
    // both paths.
    decoder.Cleanup();  // the raw PCM and the WAV go here
    if (!prepared)
        return Fail(error, ExitCode::kFailure,
                    QStringLiteral("特效载入失败 (the decoded sound cannot be converted)"));

    // JSON mode makes the progress quiet, so nothing but the JSON reaches the streams on success.
    CSoundProgress progress(options.json);
    CSoundTransfer transfer;
    if (!transfer.Start(session.Builder().GetDeviceMgmt(), session.Protocol().GetFrameLength(), args.slot,
                        sound, &progress)) {
        return Fail(error, ExitCode::kFailure, QStringLiteral("创建线程失败 (the card link is not ready)"));
    }
    const bool ok = progress.Wait(kTransferWaitMs);
    // The transfer is joined even after a failure or a timeout, before its counts are reported.
    transfer.Wait();
    if (!ok) {
        return Fail(error, ExitCode::kFailure,
                    QStringLiteral("载入特效失败 (the card stopped answering after %1 of %2 bytes)")
                        .arg(progress.Sent())
                        .arg(progress.Total()));
    }
    // The reported length is capped at CSoundTransfer::kMaxLength. The block count is computed
    // from that length and the protocol's frame length.
    const int length = std::min(int(sound.size()), CSoundTransfer::kMaxLength);
    const int blocks = CSoundTransfer::BlockCount(length, session.Protocol().GetFrameLength());
    if (options.json) {
        const QJsonObject json{
            {QStringLiteral("result"), QStringLiteral("ok")},
            {QStringLiteral("slot"), args.slot},
            {QStringLiteral("bytes"), length},
            {QStringLiteral("blocks"), blocks},
            {QStringLiteral("gain"), gain},
            {QStringLiteral("masterVolume"), haveMaster ? QJsonValue(master) : QJsonValue()}};
        std::fputs(QJsonDocument(json).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        std::printf("ok: slot %d, %d bytes in %d blocks (gain %d%%)\n", args.slot, length, blocks, gain);
    }
    std::fflush(stdout);
    return ExitCode::kOk;
}

}  // namespace k9
