// The cloud service failing under the cloud workers, over HTTP to the simulated service: an error
// status, a body cut short, garbage instead of JSON, a connection closed in the middle of a file, a
// service that stops answering (short timeouts here only) and a refused connection. Each cell checks
// the text the page shows, that what was downloaded before is still there (its file and its entry
// in "Download.ini"), that no partial file has a final name, and that the same request goes through
// once the fault has ended.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "core/cloud/CloudEffectDetailDownloader.h"
#include "core/cloud/CloudEffectListDownloader.h"
#include "core/cloud/CloudFiles.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/CloudSoundFileDownloader.h"
#include "core/cloud/LibCurlHelper.h"
#include "sim/CloudSimulator.h"
#include "support/WaitFor.h"

namespace k9::test {
namespace {

using Transport = CloudSimulator::Transport;

class CloudFaultTest;

struct CloudFault {
    const char* name;
    std::function<void(CloudFaultTest&)> begin;
    const char* listText;  // what the cloud effect page shows for the list
    bool filesToo;         // the fault can be seen on a file download
};

class CloudFaultTest : public ::testing::TestWithParam<size_t> {
  public:
    static const std::vector<CloudFault>& Faults();

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        CLibCurlHelper::GlobalInit();
        CLibCurlHelper::SetTimeouts(400, 400);
        ASSERT_TRUE(m_sim.Start());
        cloud::SetBaseUrl(m_sim.BaseUrl());
        // An address where nothing listens: a service started and stopped again.
        CloudSimulator gone;
        ASSERT_TRUE(gone.Start());
        m_deadBase = gone.BaseUrl();
        gone.Stop();
        ASSERT_GE(m_sim.Effects().size(), 2u);
        ASSERT_GE(m_sim.Sounds().size(), 2u);
        ASSERT_TRUE(cloud::MakeCloudSoundFolder(m_dir.path()));
    }
    void TearDown() override {
        cloud::SetBaseUrl(m_sim.BaseUrl());
        CLibCurlHelper::SetTimeouts(7000, 3000);
    }

    QString Base() const { return m_refused ? m_deadBase : m_sim.BaseUrl(); }
    QString EffectUrl(size_t i) const { return Base() + QStringLiteral("/files/effect/%1.dteff").arg(i); }
    QString Category(size_t i) const { return QString::fromStdString(m_sim.Effects()[i].category); }

    template <class Worker>
    static void RunToEnd(Worker& worker) {
        worker.SetRaiseEvent(false);
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(WaitFor([&] { return !worker.IsRunning(); }, 15000));
    }

    // The cloud effect list: success or the page's text.
    QString FetchList() {
        cloud::SetBaseUrl(Base());
        CCloudEffectListDownloader worker;
        RunToEnd(worker);
        if (worker.Succeeded()) {
            EXPECT_EQ(worker.List().size(), m_sim.Effects().size());
        }
        return worker.Succeeded() ? QString() : worker.ErrorText();
    }
    QString DownloadEffect(size_t i) {
        CCloudEffectDetailDownloader worker(Category(i), EffectUrl(i), m_dir.path());
        RunToEnd(worker);
        return worker.Succeeded() ? QString() : worker.ErrorText();
    }
    bool EffectKept(size_t i) const {
        // Whatever address it came from, the local copy is named by the file.
        const QString url = m_sim.BaseUrl() + QStringLiteral("/files/effect/%1.dteff").arg(i);
        QFile f(cloud::CloudEffectLocalPath(m_dir.path(), Category(i), url));
        return CCloudEffectDetailDownloader::IsDownloaded(m_dir.path(), Category(i), url) &&
               f.open(QIODevice::ReadOnly) && f.readAll() == m_sim.Effects()[i].file;
    }
    QString SoundPath(size_t i) const {
        return m_dir.path() + QStringLiteral("/CloudSound/%1.mp3").arg(m_sim.Sounds()[i].id);
    }
    QString DownloadSound(size_t i) {
        const CloudSimulator::CloudSound s = m_sim.Sounds()[i];
        SoundItem item = SoundItem::Make(SoundKind::Cloud, QString::fromStdString(s.name),
                                         Base() + QStringLiteral("/files/sound/%1.mp3").arg(s.id));
        item.cloudId = s.id;
        CCloudSoundFileDownloader worker(item, SoundPath(i), 18001, CCloudSoundFileDownloader::kPlay);
        RunToEnd(worker);
        return worker.Succeeded() ? QString() : worker.ErrorText();
    }
    bool SoundKept(size_t i) const {
        QFile f(SoundPath(i));
        return f.open(QIODevice::ReadOnly) && f.readAll() == m_sim.Sounds()[i].mp3;
    }
    // No file of the cloud folders has a partial download's name.
    bool NoPartialFiles() const {
        for (const QString& sub : {QStringLiteral("CloudEff"), QStringLiteral("CloudSound")}) {
            QDir dir(m_dir.filePath(sub));
            for (const QString& name : dir.entryList(QDir::Files)) {
                if (name.endsWith(QStringLiteral(".part"))) return false;
            }
            for (const QString& category : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (!QDir(dir.filePath(category))
                         .entryList({QStringLiteral("*.part")}, QDir::Files)
                         .isEmpty())
                    return false;
            }
        }
        return true;
    }

    void EndFault() {
        m_sim.SetTransportFault(Transport::kNone);
        m_sim.SetFailure(CloudSimulator::Failure::kNone);
        m_sim.SetDelayMs(0);
        m_refused = false;
    }

    QTemporaryDir m_dir;
    CloudSimulator m_sim;
    QString m_deadBase;
    bool m_refused = false;
};

const std::vector<CloudFault>& CloudFaultTest::Faults() {
    static const std::vector<CloudFault> faults = {
        {"ServerError", [](CloudFaultTest& t) { t.m_sim.SetTransportFault(Transport::kServerError); },
         "从服务器获取云音效列表失败", true},
        // A body cut short that announces its own length cannot be told from a whole one by the
        // transport: the list's parser finds it, a file's reader later.
        {"TruncatedBody", [](CloudFaultTest& t) { t.m_sim.SetTransportFault(Transport::kTruncatedBody); },
         "解析json数据失败", false},
        {"GarbageJson",
         [](CloudFaultTest& t) { t.m_sim.SetFailure(CloudSimulator::Failure::kMalformedJson); },
         "解析json数据失败", false},
        {"ConnectionClosedMidBody",
         [](CloudFaultTest& t) { t.m_sim.SetTransportFault(Transport::kClosedMidBody); },
         "从服务器获取云音效列表失败", true},
        {"StopsAnswering", [](CloudFaultTest& t) { t.m_sim.SetDelayMs(3000); }, "从服务器获取云音效列表失败",
         true},
        {"ConnectionRefused", [](CloudFaultTest& t) { t.m_refused = true; }, "从服务器获取云音效列表失败",
         true},
    };
    return faults;
}

TEST_P(CloudFaultTest, TheUserIsToldWhatWasDownloadedStaysAndARetryWorks) {
    const CloudFault& fault = Faults()[GetParam()];
    // Downloaded before the fault: the first effect and the first sound.
    ASSERT_EQ(DownloadEffect(0), QString());
    ASSERT_EQ(DownloadSound(0), QString());
    ASSERT_TRUE(EffectKept(0));
    ASSERT_TRUE(SoundKept(0));

    fault.begin(*this);
    EXPECT_EQ(FetchList(), QString::fromUtf8(fault.listText));
    if (fault.filesToo) {
        // Downloading again what is there, and something new.
        EXPECT_EQ(DownloadEffect(0), QStringLiteral("下载云音效数据失败"));
        EXPECT_EQ(DownloadEffect(1), QStringLiteral("下载云音效数据失败"));
        EXPECT_EQ(DownloadSound(0), QStringLiteral("下载文件失败"));
        EXPECT_EQ(DownloadSound(1), QStringLiteral("下载文件失败"));
        const QString url1 = m_sim.BaseUrl() + QStringLiteral("/files/effect/1.dteff");
        EXPECT_FALSE(QFile::exists(cloud::CloudEffectLocalPath(m_dir.path(), Category(1), url1)));
        EXPECT_FALSE(CCloudEffectDetailDownloader::IsDownloaded(m_dir.path(), Category(1), url1));
        EXPECT_FALSE(QFile::exists(SoundPath(1)));
    }
    EXPECT_TRUE(EffectKept(0)) << "an earlier download was lost";
    EXPECT_TRUE(SoundKept(0)) << "an earlier download was lost";
    EXPECT_TRUE(NoPartialFiles());

    EndFault();
    EXPECT_EQ(FetchList(), QString());
    EXPECT_EQ(DownloadEffect(1), QString());
    EXPECT_EQ(DownloadSound(1), QString());
    EXPECT_TRUE(EffectKept(0));
    EXPECT_TRUE(EffectKept(1));
    EXPECT_TRUE(SoundKept(1));
    EXPECT_TRUE(NoPartialFiles());
}

INSTANTIATE_TEST_SUITE_P(Cells, CloudFaultTest, ::testing::Range<size_t>(0, CloudFaultTest::Faults().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(CloudFaultTest::Faults()[info.param].name);
                         });

}  // namespace
}  // namespace k9::test
