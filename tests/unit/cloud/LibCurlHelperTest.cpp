// The HTTP helper and the common reply rules against the simulated cloud service.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/ProfileFile.h"
#include "core/cloud/CloudService.h"
#include "core/cloud/LibCurlHelper.h"
#include "sim/CloudSimulator.h"

using k9::CLibCurlHelper;
using k9::CloudSimulator;
namespace cloud = k9::cloud;

namespace {

// Each test gets a started simulator that the base address points at, and its own temporary folder
// for files it downloads.
class CloudTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CLibCurlHelper::GlobalInit();
        ASSERT_TRUE(sim.Start());
        cloud::SetBaseUrl(sim.BaseUrl());
    }
    // SlowRepliesEndAtTheTimeout lowers the static timeouts to 200 ms; they are put back here so
    // later tests keep the longer values.
    void TearDown() override { CLibCurlHelper::SetTimeouts(7000, 3000); }

    // HttpPost with a zeroed buffer of `size` bytes; the reply text in *text.
    int Post(const char* path, int size, std::string* text = nullptr, const char* body = nullptr) {
        // The buffer starts zero-filled so the reply reads as a C string up to the bytes HttpPost
        // wrote; the text copy below stops at the first zero.
        std::vector<char> buffer(size, '\0');
        const std::string url = cloud::EndpointUrl(path);
        // Each call hands HttpPost a fresh handle from curl_easy_init; on success it returns the
        // byte count, and on failure -1, as the tests below expect.
        const int n = CLibCurlHelper::HttpPost(url.c_str(), body, buffer.data(), size, curl_easy_init());
        if (text) *text = std::string(buffer.data());
        return n;
    }
    cloud::Reply PostReply(const char* path, int size = cloud::kListBufferSize, const char* body = nullptr) {
        std::vector<char> buffer(size, '\0');
        const std::string url = cloud::EndpointUrl(path);
        const int n = CLibCurlHelper::HttpPost(url.c_str(), body, buffer.data(), size, curl_easy_init());
        // ParseReply takes the byte count as well, so a failed post (-1) or an empty one (0) comes
        // out as kFetchFailed without the text being read.
        return cloud::ParseReply(buffer.data(), n);
    }

    CloudSimulator sim;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(CloudTest, ServiceRepliesCarryTheirData) {
    const cloud::Reply effects =
        PostReply(cloud::kEffectListPath, cloud::kListBufferSize, cloud::kEffectListBody);
    ASSERT_EQ(effects.status, cloud::Reply::kOk);
    ASSERT_EQ(effects.data.size(), 3u);
    EXPECT_EQ(cloud::JsonString(effects.data[2], "categoryName"), "R&B");

    // The body picks category 1, whose two sounds come back with 101 as the first id.
    const cloud::Reply sounds = PostReply(cloud::kSoundsPath, cloud::kListBufferSize, "categoryId=1");
    ASSERT_EQ(sounds.status, cloud::Reply::kOk);
    ASSERT_EQ(sounds.data.size(), 2u);
    EXPECT_EQ(cloud::JsonInt(sounds.data[0], "id"), 101);

    // The upgrade request has its own buffer size and body.
    const cloud::Reply fw = PostReply(cloud::kUpgradePath, cloud::kUpgradeBufferSize, cloud::kUpgradeBody);
    ASSERT_EQ(fw.status, cloud::Reply::kOk);
    EXPECT_EQ(cloud::ReadFirmwareInfo(fw.data).currentVer, 2002000);
}

TEST_F(CloudTest, MessageOkIgnoresCase) {
    // "OK" in capitals is still read as an ok reply.
    sim.SetRawReply(cloud::kUpgradePath, 200,
                    R"({"message":"OK","data":{"currentVer":1002003,"url":"http://h/p.zip"}})");
    const cloud::Reply r = PostReply(cloud::kUpgradePath, cloud::kUpgradeBufferSize);
    ASSERT_EQ(r.status, cloud::Reply::kOk);
    EXPECT_EQ(cloud::ReadFirmwareInfo(r.data).url, "http://h/p.zip");
}

TEST_F(CloudTest, AReplyMustLeaveRoomForTheTerminatingZero) {
    // An unfinished JSON object; each case pads the data string and closes it so the reply has
    // exactly `length` bytes.
    const std::string body = std::string("{\"message\":\"ok\",\"data\":\"") + std::string(1000, 'a');
    for (const auto& [length, expected] :
         std::vector<std::pair<size_t, int>>{{1023, 1023}, {1024, -1}, {1025, -1}}) {
        std::string reply = body;
        // Cutting to length - 2 and then adding the two closing characters gives exactly `length`
        // bytes, e.g. 1021 + 2 = 1023.
        reply.resize(length - 2, 'a');
        reply += "\"}";
        sim.SetRawReply("/api/test", 200, reply);
        std::string text;
        EXPECT_EQ(Post("/api/test", 1024, &text), expected) << length;
        if (expected > 0) {
            EXPECT_EQ(text, reply);
        }
    }
}

TEST_F(CloudTest, StatusOutsideTwoHundredFailsEvenWithABody) {
    // A 404 carrying a valid ok body still gives -1, so the status alone decides.
    sim.SetRawReply("/api/missing", 404, R"({"message":"ok","data":[]})");
    EXPECT_EQ(Post("/api/missing", 1024), -1);
    sim.SetFailure(CloudSimulator::Failure::kHttp500);
    EXPECT_EQ(Post(cloud::kCategoriesPath, 1024), -1);
}

TEST_F(CloudTest, FailureSwitchesGiveTheirOutcome) {
    struct Case {
        CloudSimulator::Failure failure;
        cloud::Reply::Status status;
    };
    // An oversized reply and a 500 both end as kFetchFailed because HttpPost itself fails; only a
    // reply that arrives in full reaches the JSON and message checks.
    for (const Case& c : {Case{CloudSimulator::Failure::kMalformedJson, cloud::Reply::kNotJson},
                          Case{CloudSimulator::Failure::kMessageNotOk, cloud::Reply::kRefused},
                          Case{CloudSimulator::Failure::kOversized, cloud::Reply::kFetchFailed},
                          Case{CloudSimulator::Failure::kHttp500, cloud::Reply::kFetchFailed}}) {
        sim.SetFailure(c.failure);
        const cloud::Reply r = PostReply(cloud::kCategoriesPath);
        EXPECT_EQ(r.status, c.status) << static_cast<int>(c.failure);
        // A refused reply carries the service's own message text.
        if (c.status == cloud::Reply::kRefused) {
            EXPECT_EQ(r.message, QStringLiteral("服务维护中"));
        }
    }
}

TEST_F(CloudTest, SlowRepliesEndAtTheTimeout) {
    // 200 ms timeouts against a 1500 ms delay, so both the post and the file download run out of
    // time.
    CLibCurlHelper::SetTimeouts(200, 200);
    sim.SetDelayMs(1500);
    EXPECT_EQ(Post(cloud::kCategoriesPath, 1024), -1);
    const QString path = dir.filePath(QStringLiteral("slow.mp3"));
    const std::string url = sim.BaseUrl().toStdString() + "/files/sound/101.mp3";
    // HttpGetFile returns 1 when the file is complete and 0 otherwise; here it fails and leaves
    // neither the final nor the ".part" name behind.
    EXPECT_EQ(CLibCurlHelper::HttpGetFile(path, curl_easy_init(), url.c_str()), 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

TEST_F(CloudTest, DownloadIsRenamedOnlyWhenWhole) {
    const QString path = dir.filePath(QStringLiteral("101.mp3"));
    const std::string base = sim.BaseUrl().toStdString();
    ASSERT_EQ(CLibCurlHelper::HttpGetFile(path, curl_easy_init(), (base + "/files/sound/101.mp3").c_str()),
              1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), CloudSimulator::MakeMp3(8));
    f.close();

    // A failed download leaves neither the final name nor the partial file.
    const QString missing = dir.filePath(QStringLiteral("999.mp3"));
    EXPECT_EQ(CLibCurlHelper::HttpGetFile(missing, curl_easy_init(), (base + "/files/sound/999.mp3").c_str()),
              0);
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(QFile::exists(missing + QStringLiteral(".part")));

    // Larger than the cap: refused, and an earlier file of that name is kept.
    EXPECT_EQ(
        CLibCurlHelper::HttpGetFile(path, curl_easy_init(), (base + "/files/sound/101.mp3").c_str(), 100), 0);
    // The file from the first download still has its full size, so a refused download neither
    // truncates nor replaces it.
    EXPECT_EQ(QFile(path).size(), CloudSimulator::MakeMp3(8).size());
}

TEST_F(CloudTest, UnwritablePathFailsBeforeAnyRequest) {
    const std::string url = sim.BaseUrl().toStdString() + "/files/sound/101.mp3";
    // The parent folder does not exist, and the request count of 0 shows the failure comes before
    // anything is sent.
    EXPECT_EQ(CLibCurlHelper::HttpGetFile(dir.filePath(QStringLiteral("no/such/folder/a.mp3")),
                                          curl_easy_init(), url.c_str()),
              0);
    EXPECT_EQ(sim.RequestCount("/files/sound/101.mp3"), 0);
}

TEST_F(CloudTest, OnlyWebAddressesAreFetched) {
    const QString path = dir.filePath(QStringLiteral("x"));
    EXPECT_EQ(CLibCurlHelper::HttpGetFile(path, curl_easy_init(), "file:///etc/passwd"), 0);
    EXPECT_FALSE(QFile::exists(path));
    // Rejected are a file address, an ftp address, http with an empty host, a host containing a
    // space and an empty string; the scheme check ignores case, as "HTTPS" shows.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "http:///x", "http://a b/", ""}) {
        EXPECT_FALSE(cloud::IsWebUrl(url)) << url;
    }
    EXPECT_TRUE(cloud::IsWebUrl("HTTPS://example.com/x.zip"));
}

TEST_F(CloudTest, BaseAddressComesFromTheSettings) {
    k9::ProfileFile settings(dir.filePath(QStringLiteral("NVK9MAXCFG.db")));
    ASSERT_TRUE(settings.CreateIfMissing());
    // Without a Cloud/BaseUrl entry the default address is used.
    EXPECT_EQ(cloud::LoadBaseUrl(settings), QString::fromLatin1(cloud::kDefaultBaseUrl));
    settings.WriteString(QStringLiteral("Cloud"), QStringLiteral("BaseUrl"),
                         QStringLiteral("https://k9.example/tuning/"));
    // The trailing "/" is dropped, and EndpointUrl then builds on this loaded address, so
    // LoadBaseUrl also makes it the current base.
    EXPECT_EQ(cloud::LoadBaseUrl(settings), QStringLiteral("https://k9.example/tuning"));
    EXPECT_EQ(cloud::EndpointUrl(cloud::kUpgradePath),
              "https://k9.example/tuning/api/effect_sound/checkAppUpgrade.json");
    settings.WriteString(QStringLiteral("Cloud"), QStringLiteral("BaseUrl"), QStringLiteral("file:///tmp"));
    // A non-web address in the settings falls back to the default.
    EXPECT_EQ(cloud::LoadBaseUrl(settings), QString::fromLatin1(cloud::kDefaultBaseUrl));
}

TEST_F(CloudTest, HostileNamesStayInsideTheirFolder) {
    sim.SetHostileNames(true);
    const cloud::Reply r = PostReply(cloud::kEffectListPath, cloud::kListBufferSize, cloud::kEffectListBody);
    ASSERT_EQ(r.status, cloud::Reply::kOk);
    // The simulator's first effect carries "../../x" as its sound name, and it is read back
    // unchanged.
    const QString hostile = QString::fromStdString(cloud::JsonString(r.data[0], "soundName"));
    EXPECT_EQ(hostile, QStringLiteral("../../x"));
    // Each input, including an empty name and "....", must come out non-empty, with no separator
    // and no "..", and stay inside the folder after cleanPath.
    for (const QString& name :
         {hostile, QStringLiteral(".."), QStringLiteral("/etc/passwd"), QStringLiteral("a\\..\\b"),
          QStringLiteral(""), QStringLiteral("...."), QStringLiteral("R&B")}) {
        const QString safe = cloud::SafeFileName(name);
        EXPECT_FALSE(safe.isEmpty());
        EXPECT_FALSE(safe.contains(QLatin1Char('/')) || safe.contains(QLatin1Char('\\')) ||
                     safe.contains(QStringLiteral("..")))
            << qPrintable(safe);
        const QString full = QDir::cleanPath(dir.path() + QLatin1Char('/') + safe);
        EXPECT_TRUE(full.startsWith(dir.path() + QLatin1Char('/'))) << qPrintable(full);
    }
    // A name with nothing to replace, such as "R&B", is kept as it is.
    EXPECT_EQ(cloud::SafeFileName(QStringLiteral("R&B")), QStringLiteral("R&B"));
}

TEST(CloudReplyTest, MissingMembersReadAsEmptyValues) {
    // A comment before the object is still accepted, as the kOk status shows; a currentVer given
    // as a string reads as 0 and the missing url as empty.
    const char* text = "/* comment */ {\"message\":\"ok\",\"data\":{\"currentVer\":\"x\"}}";
    const cloud::Reply r = cloud::ParseReply(text, static_cast<int>(strlen(text)));
    ASSERT_EQ(r.status, cloud::Reply::kOk);
    const cloud::FirmwareInfo info = cloud::ReadFirmwareInfo(r.data);
    EXPECT_EQ(info.currentVer, 0);
    EXPECT_EQ(info.url, "");
    // With a byte count of 0 or -1 the result is kFetchFailed whatever the buffer holds.
    EXPECT_EQ(cloud::ParseReply(text, 0).status, cloud::Reply::kFetchFailed);
    EXPECT_EQ(cloud::ParseReply(text, -1).status, cloud::Reply::kFetchFailed);
    const char* array = "[1,2]";
    // A well-formed array at the top level is kNotJson, so only an object is accepted as a reply.
    EXPECT_EQ(cloud::ParseReply(array, 5).status, cloud::Reply::kNotJson);
}

// A reply nested past the reader's stack limit makes the reader throw; it must read as "not JSON".
TEST(CloudReplyTest, DeeplyNestedReplyIsNotJsonInsteadOfACrash) {
    // 5000 unclosed "[" push the reader past its depth before the text's missing end matters.
    const std::string nested = "{\"message\":" + std::string(5000, '[') + "{";
    EXPECT_EQ(cloud::ParseReply(nested.data(), int(nested.size())).status, cloud::Reply::kNotJson);
}
