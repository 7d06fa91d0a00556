/*
 * Runs the cloud subcommands of k9ctl without a window. Each one starts one of the panel's cloud
 * download workers with events off and polls it until it stops. It then prints the result as
 * tab-separated text or, with --json, as indented JSON on stdout. ConnectCloudService must run
 * first, so the workers use the configured base URL or a simulated service; RunCloudCommand does
 * this and keeps the simulator alive for the whole command. Sound commands share a MoodConfig with
 * the sound list worker and read categories from it afterwards. Effect downloads are appended to
 * the settings file's DownloadEffect section, and sound downloads to the config's downloaded list.
 */
#include "cli/CliCloudCommands.h"

#include <unistd.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/base/AppBase.h"
#include "core/base/ProfileFile.h"
#include "core/base/ThreadObject.h"
#include "core/cloud/CloudEffectDetailDownloader.h"
#include "core/cloud/CloudEffectListDownloader.h"
#include "core/cloud/CloudFiles.h"
#include "core/cloud/CloudReplies.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/CloudSoundFileDownloader.h"
#include "core/cloud/CloudSoundListDownloader.h"
#include "core/cloud/LibCurlHelper.h"
#include "core/sound/MoodConfig.h"
#include "sim/CloudSimulator.h"

namespace k9 {

namespace {

// Waits for a worker to end on its own; `progress` is called about every 50 ms meanwhile.
void WaitForWorker(CThreadObject& worker, const std::function<void(qint64 elapsedMs)>& progress = {}) {
    // The timer starts before the first poll, so `progress` receives the time since the wait
    // began, in steps of about 50 ms. A worker that has already stopped gets no progress call at
    // all.
    QElapsedTimer timer;
    timer.start();
    while (worker.IsRunning()) {
        QThread::msleep(50);
        if (progress) progress(timer.elapsed());
    }
    // Stop is called only after IsRunning turned false, so the wait never ends a running download
    // early. The caller reads the worker's results after this returns.
    worker.Stop();
}

// A one-line progress display on a terminal, shown once a download has taken half a second.
class ProgressLine {
  public:
    // Progress goes only to stderr, and only when stderr is a terminal. This keeps stdout clean
    // for text or JSON and keeps carriage-return lines out of a piped stderr.
    ProgressLine() : m_tty(isatty(STDERR_FILENO) != 0) {}
    // Ends the progress line with a newline only if something was drawn, so later output starts on
    // a fresh line. Callers scope the object so that this happens before the result is printed.
    ~ProgressLine() {
        if (m_shown) std::fputc('\n', stderr);
    }
    void Show(qint64 elapsedMs, int64_t received, int64_t expected) {
        // Short downloads draw nothing: below 500 ms the call returns at once.
        if (!m_tty || elapsedMs < 500) return;
        // With a known size the percentage is 100*received/expected, e.g. 512 KiB of 2048 KiB
        // shows " 25%  512/2048 KiB"; without one only the received KiB are shown. The leading \r
        // redraws the same line.
        if (expected > 0) {
            std::fprintf(stderr, "\r%3d%%  %lld/%lld KiB", static_cast<int>(100 * received / expected),
                         static_cast<long long>(received / 1024), static_cast<long long>(expected / 1024));
        } else {
            std::fprintf(stderr, "\r%lld KiB", static_cast<long long>(received / 1024));
        }
        std::fflush(stderr);
        m_shown = true;
    }

  private:
    const bool m_tty;
    bool m_shown = false;
};

void Print(const CliOptions& options, const QString& text, const QJsonValue& json) {
    // With --json an array is written as a JSON array and any other value through toObject, so a
    // value that is not an object prints as an empty object. Text is written as UTF-8.
    if (options.json) {
        const QJsonDocument doc =
            json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
        std::fputs(doc.toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        std::fputs(text.toUtf8().constData(), stdout);
    }
    std::fflush(stdout);
}

// Stores the message for the caller and returns kFailure, so each failure path is a single return
// statement.
ExitCode Fail(QString* error, const QString& message) {
    *error = message;
    return ExitCode::kFailure;
}

struct EffectList {
    bool ok = false;
    QString error;
    std::vector<CloudEffectRecord> records;
};

// Blocks until the effect list worker stops. The success flag, error text and records are taken
// out while the worker still exists, since it is destroyed on return.
EffectList FetchEffects() {
    CCloudEffectListDownloader worker;
    worker.SetRaiseEvent(false);
    worker.Start();
    WaitForWorker(worker);
    return {worker.Succeeded(), worker.ErrorText(), worker.List()};
}

struct SoundList {
    bool ok = false;
    QString error;
    std::vector<int> ids;  // by category index
};

// Works like FetchEffects for the sound list. The worker is given `config`, and the callers read
// category titles and sounds from it once this returns.
SoundList FetchSounds(MoodConfig* config) {
    CCloudSoundListDownloader worker(config);
    worker.SetRaiseEvent(false);
    worker.Start();
    WaitForWorker(worker);
    return {worker.Succeeded(), worker.ErrorText(), worker.CategoryIds()};
}

ExitCode Effects(const CliOptions& options, const QString& dataFolder, QString* error) {
    const EffectList list = FetchEffects();
    if (!list.ok) return Fail(error, list.error);
    QString text;
    QJsonArray json;
    for (const CloudEffectRecord& r : list.records) {
        // Whether an effect is on disk is looked up with the raw category and location. Only the
        // displayed category and name are unescaped; the JSON url stays the raw location.
        const bool downloaded =
            CCloudEffectDetailDownloader::IsDownloaded(dataFolder, r.Category(), r.Location());
        const QString category = cloud::UnescapeAmpersands(r.Category());
        const QString name = cloud::UnescapeAmpersands(r.Name());
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(category, name, downloaded ? QStringLiteral("downloaded") : QStringLiteral("-"));
        json.append(QJsonObject{{QStringLiteral("category"), category},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("url"), r.Location()},
                                {QStringLiteral("downloaded"), downloaded}});
    }
    Print(options, text, json);
    return ExitCode::kOk;
}

ExitCode Categories(const CliOptions& options, QString* error) {
    MoodConfig config;
    const SoundList list = FetchSounds(&config);
    if (!list.ok) return Fail(error, list.error);
    QString text;
    QJsonArray json;
    for (int i = 0; i < config.CloudCategoryCount(); ++i) {
        // Categories without an id in the worker's list get 0. For example, with 5 categories and
        // 4 ids the last line shows id 0.
        const int id = i < int(list.ids.size()) ? list.ids[size_t(i)] : 0;
        const int count = int(config.CloudCategory(i).size());
        text += QStringLiteral("%1\t%2\t%3\n").arg(id).arg(config.CloudTitle(i)).arg(count);
        json.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("name"), config.CloudTitle(i)},
                                {QStringLiteral("sounds"), count}});
    }
    Print(options, text, json);
    return ExitCode::kOk;
}

ExitCode Sounds(const CliOptions& options, int categoryId, QString* error) {
    MoodConfig config;
    const SoundList list = FetchSounds(&config);
    if (!list.ok) return Fail(error, list.error);
    // Ids are stored by category index, so the index that holds `categoryId` selects the category.
    // If an id repeats, the first match wins.
    for (size_t i = 0; i < list.ids.size(); ++i) {
        if (list.ids[i] != categoryId) continue;
        QString text;
        QJsonArray json;
        for (const SoundItem& s : config.CloudCategory(int(i))) {
            text += QStringLiteral("%1\t%2\t%3\n").arg(s.cloudId).arg(s.Name(), s.Path());
            json.append(QJsonObject{{QStringLiteral("id"), s.cloudId},
                                    {QStringLiteral("name"), s.Name()},
                                    {QStringLiteral("url"), s.Path()}});
        }
        Print(options, text, json);
        return ExitCode::kOk;
    }
    // Reached when the list holds no such id, including when the list is empty.
    return Fail(error, QStringLiteral("no sound category %1").arg(categoryId));
}

ExitCode DownloadEffect(const CliOptions& options, const QString& dataFolder, const QString& name,
                        QString* error) {
    const EffectList list = FetchEffects();
    if (!list.ok) return Fail(error, list.error);
    for (const CloudEffectRecord& r : list.records) {
        // Names are compared after unescaping, the same form the effects command prints, so a name
        // copied from that output matches. Only the first record with that name is downloaded.
        if (cloud::UnescapeAmpersands(r.Name()) != name) continue;
        CCloudEffectDetailDownloader worker(r.Category(), r.Location(), dataFolder);
        worker.SetRaiseEvent(false);
        worker.Start();
        {
            ProgressLine line;
            WaitForWorker(worker, [&](qint64 ms) { line.Show(ms, worker.Received(), worker.Expected()); });
        }
        if (!worker.Succeeded()) return Fail(error, worker.ErrorText());
        // The stored record is a copy that points at the local file and is marked downloaded; the
        // fetched listing entry is left unchanged.
        CloudEffectRecord record = r;
        record.SetLocation(worker.LocalPath());
        record.downloaded = 1;
        ProfileFile settings(CAppBase(dataFolder).SettingsFile());
        const QString section = QStringLiteral("DownloadEffect");
        // Records are kept as numbered entries plus a count: with count 3 the new record is
        // written under key "3" and count becomes 4. The file is already downloaded at this point,
        // so a failed write leaves it on disk but unrecorded.
        const int n = settings.GetInt(section, QStringLiteral("count"), 0);
        const auto bytes = record.ToBytes();
        if (!settings.WriteStruct(section, QString::number(n), bytes.data(), bytes.size()) ||
            !settings.WriteInt(section, QStringLiteral("count"), n + 1)) {
            return Fail(error, QStringLiteral("cannot write %1").arg(settings.Path()));
        }
        Print(options, worker.LocalPath() + QLatin1Char('\n'),
              QJsonObject{{QStringLiteral("name"), name},
                          {QStringLiteral("category"), cloud::UnescapeAmpersands(r.Category())},
                          {QStringLiteral("path"), worker.LocalPath()}});
        return ExitCode::kOk;
    }
    return Fail(error, QStringLiteral("no cloud effect named %1").arg(name));
}

ExitCode DownloadSound(const CliOptions& options, const QString& dataFolder, int cloudId, QString* error) {
    MoodConfig config;
    // The configuration is loaded from the data folder before any network access. An unreadable
    // file stops the command early, and the new download is added to the list that was loaded.
    if (!config.Load(dataFolder + QLatin1Char('/') + QString::fromLatin1(MoodConfig::kFileName))) {
        return Fail(error, QStringLiteral("cannot read the sound pad configuration"));
    }
    const SoundList list = FetchSounds(&config);
    if (!list.ok) return Fail(error, list.error);
    // All categories are searched for the cloud id, and the first sound with that id is
    // downloaded.
    for (int c = 0; c < config.CloudCategoryCount(); ++c) {
        for (const SoundItem& item : config.CloudCategory(c)) {
            if (item.cloudId != cloudId) continue;
            // The sound folder is created before the path inside it is computed and before the
            // worker writes there.
            if (!cloud::MakeCloudSoundFolder(dataFolder)) {
                return Fail(error,
                            QStringLiteral("cannot create %1").arg(cloud::CloudSoundFolder(dataFolder)));
            }
            const QString path = cloud::CloudSoundFilePath(dataFolder, item, &config);
            CCloudSoundFileDownloader worker(item, path, 0, CCloudSoundFileDownloader::kPlay);
            worker.SetRaiseEvent(false);
            worker.Start();
            WaitForWorker(worker);
            if (!worker.Succeeded()) return Fail(error, worker.ErrorText());
            // Recorded only after a successful download, with the local path and the cloud id.
            config.AddDownloaded(MakeDownloadedSoundItem(item.Name(), path, cloudId));
            Print(options, path + QLatin1Char('\n'),
                  QJsonObject{{QStringLiteral("id"), cloudId},
                              {QStringLiteral("name"), item.Name()},
                              {QStringLiteral("path"), path}});
            return ExitCode::kOk;
        }
    }
    return Fail(error, QStringLiteral("no cloud sound %1").arg(cloudId));
}

}  // namespace

bool IsCloudCommand(const CliOptions& options) { return options.command == QLatin1String("cloud"); }

ExitCode CheckCloudCommand(const CliOptions& options, QString* error) {
    const QStringList& a = options.args;
    const QString sub = a.value(0);
    int number = 0;
    // Only the shape of the arguments is checked. effects and categories take none; sounds and
    // download-sound take exactly one integer; download-effect takes exactly one non-empty name.
    // Anything else, including a missing subcommand, is kUsage.
    if ((sub == QLatin1String("effects") || sub == QLatin1String("categories")) && a.size() == 1) {
        return ExitCode::kOk;
    }
    if ((sub == QLatin1String("sounds") || sub == QLatin1String("download-sound")) && a.size() == 2 &&
        ParseInt(a[1], &number)) {
        return ExitCode::kOk;
    }
    if (sub == QLatin1String("download-effect") && a.size() == 2 && !a[1].isEmpty()) return ExitCode::kOk;
    *error = QStringLiteral(
        "cloud needs effects, categories, sounds CATEGORY-ID, download-effect NAME or download-sound ID");
    return ExitCode::kUsage;
}

bool ConnectCloudService(const CliOptions& options, std::unique_ptr<CloudSimulator>* simulated,
                         QString* error) {
    // The settings' base URL is loaded even with --simulate. It is replaced by the simulator's
    // address only after the simulator has started.
    CLibCurlHelper::GlobalInit();
    cloud::LoadBaseUrl(ProfileFile(CAppBase(options.dataDir).SettingsFile()));
    if (!options.simulate) return true;
    *simulated = std::make_unique<CloudSimulator>();
    if (!(*simulated)->Start()) {
        *error = QStringLiteral("the simulated cloud service could not start");
        return false;
    }
    cloud::SetBaseUrl((*simulated)->BaseUrl());
    return true;
}

ExitCode RunCloudCommand(const CliOptions& options, QString* error) {
    // Declared first so that the simulated service outlives every worker this command starts.
    std::unique_ptr<CloudSimulator> simulated;
    if (!ConnectCloudService(options, &simulated, error)) return ExitCode::kFailure;
    CAppBase folders(options.dataDir);
    const QString sub = options.args.value(0);
    int number = 0;
    // The parse result is ignored here. Only sounds and download-sound read `number`.
    ParseInt(options.args.value(1), &number);
    if (sub == QLatin1String("effects")) return Effects(options, folders.DataFolder(), error);
    if (sub == QLatin1String("categories")) return Categories(options, error);
    if (sub == QLatin1String("sounds")) return Sounds(options, number, error);
    if (sub == QLatin1String("download-effect")) {
        return DownloadEffect(options, folders.DataFolder(), options.args.value(1), error);
    }
    if (sub == QLatin1String("download-sound"))
        return DownloadSound(options, folders.DataFolder(), number, error);
    // An unknown subcommand gets CheckCloudCommand's usage message and kUsage.
    return CheckCloudCommand(options, error);
}

}  // namespace k9
