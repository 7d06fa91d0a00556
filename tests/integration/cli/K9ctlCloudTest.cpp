// `k9ctl cloud` against the simulated cloud service: the lists, and downloads that land and are
// recorded where the panel keeps them.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "core/base/ProfileFile.h"

namespace {

// A code of -1 means the process did not exit normally.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

// Run puts --simulate and the cloud command in front of the given arguments and sends every call
// to this test's own data directory. Output is read only after the process finishes or the 60 s
// wait ends.
class K9ctlCloudTest : public ::testing::Test {
  protected:
    Result Run(QStringList args) {
        args.prepend(QStringLiteral("cloud"));
        args.prepend(QStringLiteral("--simulate"));
        args << QStringLiteral("--data-dir") << m_dir.path();
        QProcess p;
        p.start(QStringLiteral(K9_BINARY_DIR "/src/k9ctl"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Output that is not a JSON array yields an empty array.
    QJsonArray JsonArray(const Result& r) const { return QJsonDocument::fromJson(r.out.toUtf8()).array(); }
    // Reads the count kept under DownloadEffect in the panel's configuration file, or 0 if it is
    // absent.
    int DownloadRecords() const {
        return k9::ProfileFile(m_dir.filePath(QStringLiteral("NVK9MAXCFG.db")))
            .GetInt(QStringLiteral("DownloadEffect"), QStringLiteral("count"), 0);
    }
    QTemporaryDir m_dir;
};

}  // namespace

// In text mode, categories print one tab-separated line per category, with the id first and the
// name second.
TEST_F(K9ctlCloudTest, ListsEffectsCategoriesAndSounds) {
    Result r = Run({QStringLiteral("--json"), QStringLiteral("effects")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonArray effects = JsonArray(r);
    ASSERT_EQ(effects.size(), 3);
    EXPECT_EQ(effects[2].toObject().value(QStringLiteral("category")).toString(), QStringLiteral("R&B"));
    EXPECT_EQ(effects[2].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("丝滑"));
    EXPECT_FALSE(effects[2].toObject().value(QStringLiteral("downloaded")).toBool());

    r = Run({QStringLiteral("categories")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("1\t搞笑\t2\n2\tR&B\t1\n3\t掌声\t1\n"));

    r = Run({QStringLiteral("--json"), QStringLiteral("sounds"), QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray sounds = JsonArray(r);
    ASSERT_EQ(sounds.size(), 2);
    EXPECT_EQ(sounds[0].toObject().value(QStringLiteral("id")).toInt(), 101);
    EXPECT_EQ(sounds[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("哈哈"));
}

TEST_F(K9ctlCloudTest, DownloadEffectRecordsEachDownload) {
    Result r = Run({QStringLiteral("download-effect"), QStringLiteral("丝滑")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The folder for the category "R&B" is written with a doubled ampersand, so the expected path
    // spells it that way.
    const QString path = m_dir.path() + QStringLiteral("/CloudEff/R&&B/2.dteff");
    EXPECT_EQ(r.out, path + QLatin1Char('\n'));
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_EQ(DownloadRecords(), 1);
    k9::ProfileFile ini(m_dir.path() + QStringLiteral("/CloudEff/Download.ini"));
    // Download.ini marks the downloaded file name with "1" under Download.
    EXPECT_EQ(ini.GetString(QStringLiteral("Download"), QStringLiteral("2.dteff")), QStringLiteral("1"));

    r = Run({QStringLiteral("--json"), QStringLiteral("effects")});
    // After the download, the effects list reports that effect as downloaded.
    EXPECT_TRUE(JsonArray(r)[2].toObject().value(QStringLiteral("downloaded")).toBool());

    // A second download of the same effect is counted again rather than skipped.
    ASSERT_EQ(Run({QStringLiteral("download-effect"), QStringLiteral("丝滑")}).code, 0);
    EXPECT_EQ(DownloadRecords(), 2);
}

TEST_F(K9ctlCloudTest, DownloadSoundAddsItToTheDownloadedSounds) {
    const Result r = Run({QStringLiteral("--json"), QStringLiteral("download-sound"), QStringLiteral("201")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString path = m_dir.path() + QStringLiteral("/CloudSound/201.mp3");
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("path")).toString(), path);
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    QFile mood(m_dir.filePath(QStringLiteral("NVK9MAXMOODCFG.ini")));
    ASSERT_TRUE(mood.open(QIODevice::ReadOnly));
    const QByteArray bytes = mood.readAll();
    // Skips the file's first two bytes and decodes the rest as UTF-16 code units. The downloaded
    // sound's path must appear in that text.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                            (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
}

// Unknown effect names, sound ids or category ids exit with 1. A missing command, a missing or
// non-numeric argument, or an extra argument exits with 2.
TEST_F(K9ctlCloudTest, UnknownItemsAndBadArgumentsFail) {
    Result r = Run({QStringLiteral("download-effect"), QStringLiteral("没有")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no cloud effect named 没有"))) << r.err.toStdString();
    EXPECT_EQ(Run({QStringLiteral("download-sound"), QStringLiteral("999")}).code, 1);
    EXPECT_EQ(Run({QStringLiteral("sounds"), QStringLiteral("99")}).code, 1);
    EXPECT_EQ(Run({}).code, 2);
    EXPECT_EQ(Run({QStringLiteral("sounds")}).code, 2);
    EXPECT_EQ(Run({QStringLiteral("sounds"), QStringLiteral("x")}).code, 2);
    EXPECT_EQ(Run({QStringLiteral("effects"), QStringLiteral("more")}).code, 2);
}
