// The cloud sound workers against the simulated cloud service: the list worker filling the sound
// pad store, its bounded retry and its stop, the file worker and the file names of cloud sounds.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "core/cloud/CloudEvents.h"
#include "core/cloud/CloudFiles.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/CloudSoundFileDownloader.h"
#include "core/cloud/CloudSoundListDownloader.h"
#include "core/cloud/LibCurlHelper.h"
#include "core/sound/MoodConfig.h"
#include "sim/CloudSimulator.h"
#include "support/WaitFor.h"

using namespace k9;

namespace {

// Each test gets a started simulator with the base address pointed at it, a MoodConfig loaded from
// a temporary folder, and two subscriptions that copy the list worker's finish event and the file
// worker's ready event into fields the tests read afterwards.
class CloudSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CLibCurlHelper::GlobalInit();
        // The simulator has to be started before BaseUrl is read, so the address set next is the
        // one it listens on.
        ASSERT_TRUE(sim.Start());
        cloud::SetBaseUrl(sim.BaseUrl());
        // The temporary folder is new, so the ini file does not exist yet; Load is still expected
        // to succeed on that path.
        ASSERT_TRUE(config.Load(dir.filePath(QStringLiteral("NVK9MAXMOODCFG.ini"))));
        // Each finish event raises listEvents and overwrites the other three fields, so they
        // always hold the latest event; tests reset listEvents to 0 before another run.
        NotifyCenter::Instance().Subscribe<EventThreadCloudSoundFinishEvent>(
            &receiver, [this](const EventThreadCloudSoundFinishEvent& e) {
                listEvents++;
                listSuccess = e.success;
                listError = e.error;
                listSender = e.downloader;
            });
        NotifyCenter::Instance().Subscribe<EventCloudSoundFileReady>(
            &receiver, [this](const EventCloudSoundFileReady& e) { ready = e; });
    }
    // SetTimeouts is a static call, so its values outlive this fixture; they are put back to 7000
    // and 3000 ms for the next test.
    void TearDown() override { CLibCurlHelper::SetTimeouts(7000, 3000); }

    // Runs a list worker to its event.
    std::unique_ptr<CCloudSoundListDownloader> RunList(int attempts = 3, int pauseMs = 10) {
        // The worker keeps a pointer to the fixture's config, which lives as long as the test that
        // uses the returned worker.
        auto worker = std::make_unique<CCloudSoundListDownloader>(&config);
        // Attempts count per category: with 3 categories and 4 attempts each, a category path that
        // always fails is requested 12 times.
        worker->SetRetry(attempts, pauseMs);
        EXPECT_TRUE(worker->Start());
        // The wait ends on any event counted in listEvents, so a caller that has already run the
        // list must zero it first or the wait returns on the old event.
        EXPECT_TRUE(test::WaitFor([this] { return listEvents > 0; }, 15000));
        // Stopping after the event means the worker's thread has ended before the worker is handed
        // back or destroyed.
        worker->Stop(100);
        return worker;
    }

    // An id the simulator does not list gives a default-constructed SoundItem rather than a
    // failure.
    SoundItem CloudItem(int id) const {
        for (const auto& s : sim.Sounds()) {
            if (s.id == id) {
                SoundItem item =
                    SoundItem::Make(SoundKind::Cloud, QString::fromStdString(s.name),
                                    sim.BaseUrl() + QStringLiteral("/files/sound/%1.mp3").arg(id));
                item.cloudId = id;
                return item;
            }
        }
        return {};
    }

    CloudSimulator sim;
    QTemporaryDir dir;
    MoodConfig config;
    QObject receiver;
    int listEvents = 0;
    // -1 means no finish event has arrived; an event sets 1 on success and 0 on failure.
    int listSuccess = -1;
    QString listError;
    CCloudSoundListDownloader* listSender = nullptr;
    // Stays empty until a file worker raises its ready event.
    std::optional<EventCloudSoundFileReady> ready;
};

}  // namespace

TEST_F(CloudSoundTest, ListWorkerFillsTheCloudCategories) {
    auto worker = RunList();
    EXPECT_EQ(listSuccess, 1);
    EXPECT_EQ(listSender, worker.get());
    // The simulator offers three categories; the second one's title is "R&B".
    ASSERT_EQ(config.CloudCategoryCount(), 3);
    EXPECT_EQ(config.CloudTitle(1), QStringLiteral("R&B"));
    const auto funny = config.CloudCategory(0);
    ASSERT_EQ(funny.size(), 2u);
    EXPECT_EQ(funny[0].kind, SoundKind::Cloud);
    EXPECT_EQ(funny[0].Name(), QStringLiteral("哈哈"));
    EXPECT_EQ(funny[0].cloudId, 101);
    EXPECT_EQ(funny[0].downloadState, 0);
    // Before any download the item's Path is still the remote address ending in the file's path on
    // the simulator.
    EXPECT_TRUE(funny[0].Path().endsWith(QStringLiteral("/files/sound/101.mp3")));

    // A second run rebuilds the categories instead of adding to them.
    listEvents = 0;
    RunList();
    EXPECT_EQ(config.CloudCategoryCount(), 3);
    // Still 3 categories and 2 sounds, not 6 and 4, which shows the second run rebuilt them
    // instead of appending.
    EXPECT_EQ(config.CloudCategory(0).size(), 2u);
}

TEST_F(CloudSoundTest, ListFailuresGiveTheirTexts) {
    struct Case {
        CloudSimulator::Failure failure;
        QString error;
    };
    // An HTTP 500 and an oversized reply share one fetch-failure text, bad JSON gives the
    // parse-failure text, and a reply whose message is not ok passes the service's own message
    // through as the error.
    for (const Case& c :
         {Case{CloudSimulator::Failure::kHttp500, QStringLiteral("从服务器获取特效分类失败")},
          Case{CloudSimulator::Failure::kOversized, QStringLiteral("从服务器获取特效分类失败")},
          Case{CloudSimulator::Failure::kMalformedJson, QStringLiteral("解析json数据失败")},
          Case{CloudSimulator::Failure::kMessageNotOk, QStringLiteral("服务维护中")}}) {
        sim.SetFailure(c.failure);
        // Zeroed for each case so that each run waits for its own finish event.
        listEvents = 0;
        RunList();
        // The failure's number is streamed so a failing case can be told apart in the output.
        EXPECT_EQ(listSuccess, 0) << static_cast<int>(c.failure);
        EXPECT_EQ(listError, c.error) << static_cast<int>(c.failure);
    }
}

// The pad page shows its retry link on this event; the local pads need nothing from the worker.
TEST_F(CloudSoundTest, ServiceDownEndsTheListWorkerWithAFailure) {
    // With the simulator stopped nothing listens at the base address, so the first request fails
    // to connect.
    sim.Stop();
    RunList();
    EXPECT_EQ(listSuccess, 0);
    EXPECT_EQ(listError, QStringLiteral("从服务器获取特效分类失败"));
    // A failed list adds no categories to the config.
    EXPECT_EQ(config.CloudCategoryCount(), 0);
}

TEST_F(CloudSoundTest, ACategoryIsRetriedABoundedNumberOfTimes) {
    // Only the per-category sounds path fails; the categories request still succeeds, which is why
    // the worker reports success.
    sim.SetRawReply(cloud::kSoundsPath, 500, "{}");
    auto worker = RunList(4, 5);
    EXPECT_EQ(listSuccess, 1);  // the categories themselves arrived
    // 3 categories times 4 attempts gives 12 requests, so each category is tried exactly as often
    // as SetRetry allows.
    EXPECT_EQ(sim.RequestCount(cloud::kSoundsPath), 3 * 4);
    EXPECT_EQ(config.CloudCategoryCount(), 3);
    EXPECT_TRUE(config.CloudCategory(0).empty());
}

TEST_F(CloudSoundTest, StopEndsTheWorkerDuringASlowReplyAndRaisesNothing) {
    // The delay of 10 s is twice the 5 s bound that Stop must keep below.
    sim.SetDelayMs(10000);
    CCloudSoundListDownloader worker(&config);
    ASSERT_TRUE(worker.Start());
    // 100 ms lets the worker send its first request and block on the delayed reply.
    QThread::msleep(100);
    QElapsedTimer t;
    t.start();
    worker.Stop(100);
    // Stop returning well inside the delay shows the pending request is cut off rather than waited
    // out.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(worker.IsRunning());
    // Any event already queued would be delivered here; listEvents staying at 0 shows a stopped
    // worker raises none.
    QCoreApplication::processEvents();
    EXPECT_EQ(listEvents, 0);
}

TEST_F(CloudSoundTest, StopEndsTheRetryPause) {
    sim.SetRawReply(cloud::kSoundsPath, 500, "{}");
    CCloudSoundListDownloader worker(&config);
    // 100 attempts with a 60 s pause: unless Stop cuts the pause short, the worker would still be
    // sleeping when the 5 s bound runs out.
    worker.SetRetry(100, 60000);
    ASSERT_TRUE(worker.Start());
    // After the first failed request the worker is in its pause.
    ASSERT_TRUE(test::WaitFor([&] { return sim.RequestCount(cloud::kSoundsPath) >= 1; }, 5000));
    QElapsedTimer t;
    t.start();
    worker.Stop(100);
    EXPECT_LT(t.elapsed(), 5000);
    // The count is still 1, so Stop prevented any further attempt.
    EXPECT_EQ(sim.RequestCount(cloud::kSoundsPath), 1);
}

TEST_F(CloudSoundTest, FileWorkerDownloadsAndReportsEverything) {
    // Creates the CloudSound sub-folder that the file path points into.
    ASSERT_TRUE(cloud::MakeCloudSoundFolder(dir.path()));
    const SoundItem item = CloudItem(101);
    // With no downloaded entry for id 101, the name comes from the last segment of the address:
    // ".../files/sound/101.mp3" gives "101.mp3".
    const QString path = cloud::CloudSoundFilePath(dir.path(), item, &config);
    EXPECT_EQ(path, dir.path() + QStringLiteral("/CloudSound/101.mp3"));
    // The button id and the follow-up are carried through unchanged and come back in the ready
    // event as buttonId and followUp.
    CCloudSoundFileDownloader worker(item, path, 18001, CCloudSoundFileDownloader::kAddFavourite);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(test::WaitFor([this] { return ready.has_value(); }, 10000));
    EXPECT_EQ(ready->downloader, &worker);
    EXPECT_EQ(ready->success, 1);
    EXPECT_EQ(ready->cloudId, 101);
    EXPECT_EQ(ready->buttonId, 18001);
    EXPECT_EQ(ready->path, path);
    EXPECT_EQ(ready->name, QStringLiteral("哈哈"));
    EXPECT_EQ(ready->followUp, CCloudSoundFileDownloader::kAddFavourite);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), CloudSimulator::MakeMp3(8));
    worker.Stop(100);

    // What the page then keeps: a local copy in the downloaded list, usable as a favourite.
    const SoundItem kept = MakeDownloadedSoundItem(ready->name, ready->path, ready->cloudId);
    config.AddDownloaded(kept);
    config.AddFavourite(kept);
    ASSERT_TRUE(config.FindDownloaded(101).has_value());
    EXPECT_EQ(config.FindDownloaded(101)->kind, SoundKind::LocalFile);
    EXPECT_EQ(config.FindDownloaded(101)->Path(), path);
    EXPECT_TRUE(config.ContainsFavourite(kept));
}

TEST_F(CloudSoundTest, FailedDownloadLeavesNoFile) {
    ASSERT_TRUE(cloud::MakeCloudSoundFolder(dir.path()));
    SoundItem item = CloudItem(101);
    // The address asks for 999, which the test expects the simulator to fail, while the item still
    // carries id 101.
    item.SetPath(sim.BaseUrl() + QStringLiteral("/files/sound/999.mp3"));
    const QString path = dir.path() + QStringLiteral("/CloudSound/999.mp3");
    CCloudSoundFileDownloader worker(item, path, 18002, CCloudSoundFileDownloader::kPlay);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(test::WaitFor([this] { return ready.has_value(); }, 10000));
    EXPECT_EQ(ready->success, 0);
    EXPECT_EQ(ready->error, QStringLiteral("下载文件失败"));
    EXPECT_FALSE(QFile::exists(path));
    // After a failure neither the final name nor the ".part" name is on disk.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

TEST_F(CloudSoundTest, OnlyCloudItemsAreFetched) {
    SoundItem item = CloudItem(101);
    // Only the kind changes; the worker refuses with its parameter error before any request, which
    // the request count of 0 confirms.
    item.kind = SoundKind::LocalFile;
    CCloudSoundFileDownloader worker(item, dir.filePath(QStringLiteral("x.mp3")), 18003, 0);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(test::WaitFor([this] { return ready.has_value(); }, 10000));
    EXPECT_EQ(ready->success, 0);
    EXPECT_EQ(ready->error, QStringLiteral("错误的参数"));
    EXPECT_EQ(sim.RequestCount("/files/sound/101.mp3"), 0);
}

// A last address segment that names a file is used as it is; "nourl", an address ending in "/" and
// an empty one fall back to "<cloudId>.mp3". With a null config, no downloaded entries are
// consulted.
TEST(CloudSoundFilesTest, FileNamesFollowTheUrl) {
    const QString data = QStringLiteral("/data");
    struct Case {
        const char* url;
        int id;
        const char* file;
    };
    for (const Case& c : {Case{"http://h/a/b/123.mp3", 5, "123.mp3"}, Case{"nourl", 77, "77.mp3"},
                          Case{"http://h/a/", 78, "78.mp3"}, Case{"", 79, "79.mp3"}}) {
        SoundItem item = SoundItem::Make(SoundKind::Cloud, QStringLiteral("n"), QString::fromUtf8(c.url));
        item.cloudId = c.id;
        EXPECT_EQ(cloud::CloudSoundFilePath(data, item, nullptr), data + "/CloudSound/" + c.file) << c.url;
    }
}

// For each address, the name joined to the folder and passed through QDir::cleanPath must still
// start with the folder, and the name itself may hold no separator and no leading dot.
TEST(CloudSoundFilesTest, HostileSegmentsStayInsideTheFolder) {
    const QString folder = QStringLiteral("/data/CloudSound/");
    for (const char* url : {"http://h/..", "http://h/a\\..\\..\\x.mp3", "http://h/f.mp3?n=..\\..\\x",
                            "http://h/.hidden", "../../x"}) {
        const QString name = cloud::CloudSoundFileName(QString::fromUtf8(url), 9);
        const QString full = QDir::cleanPath(folder + name);
        EXPECT_TRUE(full.startsWith(folder)) << url << " " << qPrintable(full);
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) << url;
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << url;
    }
    // Two names that only differ in what had to be replaced stay apart.
    EXPECT_NE(cloud::CloudSoundFileName(QStringLiteral("http://h/a?b"), 1),
              cloud::CloudSoundFileName(QStringLiteral("http://h/a*b"), 1));
}

TEST(CloudSoundFilesTest, AnotherSoundsFileIsNotReplaced) {
    QTemporaryDir dir;
    MoodConfig config;
    ASSERT_TRUE(config.Load(dir.filePath(QStringLiteral("m.ini"))));
    // A downloaded sound with id 5 already owns CloudSound/s.mp3.
    config.AddDownloaded(MakeDownloadedSoundItem(QStringLiteral("a"), dir.path() + "/CloudSound/s.mp3", 5));
    SoundItem same =
        SoundItem::Make(SoundKind::Cloud, QStringLiteral("a"), QStringLiteral("http://h/x/s.mp3"));
    same.cloudId = 5;
    // The same id gets the same path back, so its own earlier file is reused.
    EXPECT_EQ(cloud::CloudSoundFilePath(dir.path(), same, &config), dir.path() + "/CloudSound/s.mp3");
    SoundItem other = same;
    other.cloudId = 6;
    // A different id with the same address gets "s_6.mp3", so the file of sound 5 is not
    // overwritten.
    EXPECT_EQ(cloud::CloudSoundFilePath(dir.path(), other, &config), dir.path() + "/CloudSound/s_6.mp3");
}

TEST_F(CloudSoundTest, HostileNamesFromTheServiceStayInsideTheDataFolder) {
    // The simulator now sends names such as "../../x" in its data.
    sim.SetHostileNames(true);
    RunList();
    ASSERT_EQ(listSuccess, 1);
    ASSERT_GT(config.CloudCategoryCount(), 0);
    EXPECT_EQ(config.CloudTitle(0), QStringLiteral("../../x"));  // a title only, never a path
    const SoundItem item = config.CloudCategory(0).at(0);
    ASSERT_TRUE(cloud::MakeCloudSoundFolder(dir.path()));
    const QString path = cloud::CloudSoundFilePath(dir.path(), item, &config);
    // The file path still ends up directly inside CloudSound, whatever the name from the service
    // holds.
    EXPECT_EQ(QFileInfo(path).absolutePath(), dir.path() + QStringLiteral("/CloudSound"));
    CCloudSoundFileDownloader worker(item, path, 18000, CCloudSoundFileDownloader::kPlay);
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(test::WaitFor([this] { return ready.has_value(); }, 10000));
    EXPECT_EQ(ready->success, 1);
    EXPECT_TRUE(QFile::exists(path));
    // Exactly two entries in the data folder, the ini file and the CloudSound folder, so nothing
    // was written beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);  // ini + folder
}
