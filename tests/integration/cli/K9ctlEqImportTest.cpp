// k9ctl eq-import: the ten fitted values and the fit error, a dry run without any card, the bands
// sent in one effect packet, and unusable files refused before the card is touched.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace k9 {
namespace {

// Unlike the cloud fixture, Run adds only --data-dir, so each test picks its own flags.
class K9ctlEqImport : public ::testing::Test {
  protected:
    struct Result {
        int code = -1;
        QString out;
        QString err;
    };
    Result Run(QStringList args) {
        args << QStringLiteral("--data-dir") << m_dir.path();
        QProcess p;
        p.start(QStringLiteral(K9_BINARY_DIR "/src/k9ctl"), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    QString Write(const char* name, const QByteArray& text) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QTemporaryDir m_dir;
};

// A flat 0 dB up to 3900 Hz, then 6 dB from 4000 Hz upward. That makes the 10000 Hz band come out
// positive.
const QByteArray kShelf = "GraphicEQ: 20 0; 3900 0; 4000 6; 20000 6\n";

TEST_F(K9ctlEqImport, DryRunPrintsTheTenValuesAndTheFitErrorWithoutACard) {
    const Result r =
        Run({QStringLiteral("eq-import"), Write("GraphicEQ.txt", kShelf), QStringLiteral("--dry-run")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Thirteen lines: one line before the ten band lines, then the fit error, then the dry-run
    // notice. No --simulate is passed, so this runs without any card.
    ASSERT_EQ(lines.size(), 13) << r.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1\t55 Hz\t")));
    EXPECT_TRUE(lines[10].startsWith(QStringLiteral("10\t10000 Hz\t+")));
    EXPECT_TRUE(lines[11].startsWith(QStringLiteral("fit error: ")));
    EXPECT_EQ(lines[12], QStringLiteral("dry run: nothing sent"));
}

// With --trace, packets are echoed on stderr. Exactly one line starting "> 96 " means all ten
// bands went out together, and band ten maps to parameter 24.
TEST_F(K9ctlEqImport, ApplyingSendsTheBandsInOneEffectPacket) {
    const Result r = Run({QStringLiteral("--simulate"), QStringLiteral("--trace"), QStringLiteral("--json"),
                          QStringLiteral("eq-import"), Write("GraphicEQ.txt", kShelf)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(json.value(QStringLiteral("applied")).toBool());
    const QJsonArray bands = json.value(QStringLiteral("bands")).toArray();
    ASSERT_EQ(bands.size(), 10);
    EXPECT_EQ(bands[9].toObject().value(QStringLiteral("param")).toInt(), 24);
    int packets = 0;
    for (const QString& line : r.err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("> 96 "))) ++packets;
    }
    EXPECT_EQ(packets, 1);
}

// An unrecognised file and one with an 80 dB gain must both exit with 1 and print no "> 90 " trace
// line. A missing file argument exits with 2.
TEST_F(K9ctlEqImport, RefusesAnUnusableFileBeforeTouchingTheCard) {
    for (const auto& [name, text] :
         {std::pair{"notes.txt", QByteArray("hello\n")},
          std::pair{"wild.txt", QByteArray("Filter: ON PK Fc 100 Hz Gain 80 dB Q 1\n")}}) {
        const Result r = Run({QStringLiteral("--simulate"), QStringLiteral("--trace"),
                              QStringLiteral("eq-import"), Write(name, text)});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("cannot import"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("> 90 "))) << "no session was opened";
    }
    EXPECT_EQ(Run({QStringLiteral("eq-import")}).code, 2);
}

}  // namespace
}  // namespace k9
