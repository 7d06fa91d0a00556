// Runs the built k9ctl against the simulated card with a private data folder.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "core/device/Protocol.h"
#include "core/model/ParamTable.h"
#include "fixtures/model/EffectFileImage.h"

namespace k9 {
namespace {

// Same shape as in the other CLI tests: `code` stays -1 unless the process exited normally.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

class K9ctlTest : public ::testing::Test {
  protected:
    // `simulate` defaults to true; only NoCardConnected passes false so that k9ctl looks for a
    // real card.
    Result Run(QStringList args, bool simulate = true) {
        if (simulate) args.prepend(QStringLiteral("--simulate"));
        args << QStringLiteral("--data-dir") << m_dir.path();
        QProcess p;
        p.start(QStringLiteral(K9_BINARY_DIR "/src/k9ctl"), args);
        // The arguments are joined into the failure message so a timeout names the run that hung.
        EXPECT_TRUE(p.waitForFinished(60000)) << args.join(QLatin1Char(' ')).toStdString();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Keeps the lines that start with `prefix`. In trace output "> " starts a frame sent to the
    // card and "< " a frame received. The empty piece after the final newline never matches a
    // non-empty prefix.
    static QStringList Lines(const QString& text, const QString& prefix) {
        QStringList out;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (line.startsWith(prefix)) out << line;
        }
        return out;
    }
    // The bytes of a trace line "> 96 00 …".
    static std::vector<uint8_t> Bytes(const QString& line) {
        std::vector<uint8_t> out;
        for (const QString& b : line.mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            out.push_back(uint8_t(b.toUInt(nullptr, 16)));
        return out;
    }

    QTemporaryDir m_dir;
};

TEST_F(K9ctlTest, TracedSetShowsTheSessionAndTheEffectPacket) {
    // --trace makes k9ctl print each frame on stderr, which the checks below read.
    Result r = Run({QStringLiteral("--trace"), QStringLiteral("set"), QStringLiteral("EQ_1=150")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Tab-separated id, name, raw value and display value: id 15, raw 150, shown as 3.0.
    EXPECT_EQ(r.out, QStringLiteral("15\tEQ_1\t150\t3.0\n"));
    const QStringList sent = Lines(r.err, QStringLiteral("> "));
    // At least the session-open frame, the effect frame and the session-close frame.
    ASSERT_GE(sent.size(), 3);
    EXPECT_TRUE(sent.first().startsWith(QStringLiteral("> 90 00 00 00 01 ")));  // session open
    EXPECT_TRUE(sent.last().startsWith(QStringLiteral("> 90 00 00 00 00 ")));   // session closed
    const QStringList effect = Lines(r.err, QStringLiteral("> 96 "));
    ASSERT_EQ(effect.size(), 1);
    // Effect 0 with the computer bit first, then EQ_1 = 150; last packet; check byte.
    EXPECT_TRUE(effect[0].startsWith(QStringLiteral("> 96 00 00 00 02 04 10 40 0F 10 96 00 ")));
    // The traced effect frame must be a full 64-byte frame. Byte 62 carries the last-packet mark,
    // and byte 63 must equal CProtocol::ComputeCheckByte over the whole 64-byte buffer.
    std::vector<uint8_t> frame = Bytes(effect[0]);
    ASSERT_EQ(frame.size(), 64u);
    EXPECT_EQ(frame[62], 1);
    EXPECT_EQ(frame[63], CProtocol::ComputeCheckByte(frame.data(), 64));
    // A single set sends no "> 94" frame and receives exactly one "< 97" frame.
    EXPECT_TRUE(Lines(r.err, QStringLiteral("> 94 ")).isEmpty());
    EXPECT_EQ(Lines(r.err, QStringLiteral("< 97 ")).size(), 1);
}

TEST_F(K9ctlTest, JsonGetListsAllParameters) {
    Result r = Run({QStringLiteral("--json"), QStringLiteral("get")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    const QJsonArray params = doc.object().value(QStringLiteral("parameters")).toArray();
    // One entry per parameter in id order, each with the name ParamTable holds for that id.
    ASSERT_EQ(params.size(), kParamCount);
    for (int id = 0; id < kParamCount; ++id) {
        const QJsonObject p = params[id].toObject();
        EXPECT_EQ(p.value(QStringLiteral("id")).toInt(), id);
        EXPECT_EQ(p.value(QStringLiteral("name")).toString(),
                  QString::fromUtf8(ParamTable()[size_t(id)].name));
    }
    // The simulated card starts in effect 0: EQ_1 raw 142 shows 2.2 dB; noise level raw 70 is -20.
    EXPECT_EQ(params[15].toObject().value(QStringLiteral("raw")).toInt(), 142);
    EXPECT_EQ(params[15].toObject().value(QStringLiteral("display")).toString(), QStringLiteral("2.2"));
    EXPECT_EQ(params[3].toObject().value(QStringLiteral("display")).toString(), QStringLiteral("-20"));
}

// One command line and the exit code it must give.
struct ExitCase {
    QStringList args;
    int code;
};

TEST_F(K9ctlTest, UsageErrorsAndRefusedValuesSendNothing) {
    // Rows expecting 2 are usage errors: no command, unknown command or option, missing or
    // malformed assignment, unknown name, and options not allowed for the command. Rows expecting
    // 1 parse but are refused values. In the two-assignment row EQ_1=100 is valid, yet nothing may
    // be sent, so every value must be checked before the card is touched.
    const ExitCase cases[] = {
        {{}, 2},
        {{QStringLiteral("bogus")}, 2},
        {{QStringLiteral("--bogus"), QStringLiteral("get")}, 2},
        {{QStringLiteral("set")}, 2},
        {{QStringLiteral("set"), QStringLiteral("EQ_1")}, 2},
        {{QStringLiteral("set"), QStringLiteral("NOPE=1")}, 2},
        {{QStringLiteral("set"), QStringLiteral("EQ_1=abc")}, 2},
        {{QStringLiteral("get"), QStringLiteral("44")}, 2},
        {{QStringLiteral("effect"), QStringLiteral("x")}, 2},
        {{QStringLiteral("effect")}, 2},
        {{QStringLiteral("upload-effect"), QStringLiteral("a"), QStringLiteral("--target"),
          QStringLiteral("7")},
         2},
        {{QStringLiteral("get"), QStringLiteral("--target"), QStringLiteral("1")}, 2},
        {{QStringLiteral("set"), QStringLiteral("EQ_1=241")}, 1},
        {{QStringLiteral("set"), QStringLiteral("EQ_1=100"), QStringLiteral("话筒音量=10")}, 1},
        {{QStringLiteral("set"), QStringLiteral("0=-1")}, 1},
        {{QStringLiteral("effect"), QStringLiteral("12")}, 1},
        {{QStringLiteral("save-effect"), QStringLiteral("card"), QStringLiteral("3"), QStringLiteral("x")},
         1},
        {{QStringLiteral("reset-card-effect"), QStringLiteral("8")}, 1},
    };
    // --trace is added to every case so that any frame sent, even one before the refusal, would
    // appear as a "> " line.
    for (const ExitCase& c : cases) {
        Result r = Run(QStringList{QStringLiteral("--trace")} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        // Every refusal must also explain itself on stderr.
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(Lines(r.err, QStringLiteral("> ")).isEmpty())
            << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

// On a fresh simulated card with an empty data folder, my-effect 3 and preset 2 8 both fail; the
// preset failure must carry the card's message. A missing effect file must be reported as "cannot
// open".
TEST_F(K9ctlTest, CommandFailuresOnTheCard) {
    Result r = Run({QStringLiteral("my-effect"), QStringLiteral("3")});
    EXPECT_EQ(r.code, 1);
    r = Run({QStringLiteral("preset"), QStringLiteral("2"), QStringLiteral("8")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("您尚未保存预设！")));
    r = Run({QStringLiteral("upload-effect"), m_dir.filePath(QStringLiteral("missing.dteff"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot open")));
}

TEST_F(K9ctlTest, NoCardConnected) {
    // Without --simulate k9ctl searches for a real card. If one is plugged in the run succeeds and
    // the test is skipped rather than failed. Otherwise the run must exit 3 with the no-device
    // message.
    Result r = Run({QStringLiteral("get")}, false);
    if (r.code == 0) GTEST_SKIP() << "a real card is connected";
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("未连接设备")));
}

TEST_F(K9ctlTest, InfoAndDevices) {
    Result r = Run({QStringLiteral("info")});
    ASSERT_EQ(r.code, 0);
    // info prints labelled lines, starting with the product name and the hardware version prefix.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("产品名称：NuvoraK9 Max\n硬件版本：V")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("设备类型：声卡")));
    r = Run({QStringLiteral("devices")});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("2B53:0085")));
}

TEST_F(K9ctlTest, UploadEffectFile) {
    test::EffectFileImage image;
    // A test effect file with 100 records in block2 and one parameter entry.
    image.block2 = test::EffectFileImage::Records8(100);
    image.params = {{16, 0, 100, 50.0f}};
    const QString path = m_dir.filePath(QStringLiteral("stage.dteff"));
    ASSERT_TRUE(image.WriteTo(path));
    // --target 2 chooses where the card stores the uploaded effect.
    Result r = Run({QStringLiteral("--trace"), QStringLiteral("upload-effect"), path,
                    QStringLiteral("--target"), QStringLiteral("2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList header = Lines(r.err, QStringLiteral("> 02 "));
    ASSERT_EQ(header.size(), 1);
    // One header frame with this fixed start, followed by exactly fifteen "> 04" data frames for
    // this image.
    EXPECT_TRUE(header[0].startsWith(QStringLiteral("> 02 00 00 00 00 02 00 0F 00 03 20 ")));
    EXPECT_EQ(Lines(r.err, QStringLiteral("> 04 ")).size(), 15);

    // Rewriting the same image with version 1 must be refused with a message naming the version,
    // and no header frame may be sent.
    image.version = 1;
    ASSERT_TRUE(image.WriteTo(path));
    r = Run({QStringLiteral("--trace"), QStringLiteral("upload-effect"), path});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("version")));
    EXPECT_TRUE(Lines(r.err, QStringLiteral("> 02 ")).isEmpty());
}

TEST_F(K9ctlTest, SavedPresetsAndEffectsLastBetweenRuns) {
    // Every --simulate run starts from a fresh card in effect 0: the preset holds effect 0's bands.
    ASSERT_EQ(Run({QStringLiteral("preset"), QStringLiteral("1"), QStringLiteral("7")}).code, 1);
    ASSERT_EQ(
        Run({QStringLiteral("save-preset"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("mine")})
            .code,
        0);
    ASSERT_EQ(Run({QStringLiteral("save-effect"), QStringLiteral("my"), QStringLiteral("2"),
                   QStringLiteral("我的")})
                  .code,
              0);
    Result r =
        Run({QStringLiteral("--trace"), QStringLiteral("preset"), QStringLiteral("1"), QStringLiteral("7")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // value(0) yields an empty string when no "> 96" line exists, so a missing frame fails the
    // check instead of indexing past the end.
    EXPECT_TRUE(Lines(r.err, QStringLiteral("> 96 "))
                    .value(0)
                    .contains(QStringLiteral(" 0F 10 8E 10 10 64 11 10 78 ")));
    r = Run({QStringLiteral("--trace"), QStringLiteral("my-effect"), QStringLiteral("2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Recalling my-effect 2 sends exactly one effect frame with this start.
    EXPECT_EQ(Lines(r.err, QStringLiteral("> 96 00 00 04 13 04 10 40 ")).size(), 1);
}

TEST_F(K9ctlTest, HelpDocumentsTheCommands) {
    // --help prints to stdout, exits 0 and must name every command, the global options and the
    // exit-status section.
    Result r = Run({QStringLiteral("--help")});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"devices", "info", "get", "set", "effect", "my-effect", "preset", "save-preset",
                             "save-effect", "reset-card-effect", "upload-effect", "--simulate", "--trace",
                             "--data-dir", "--json", "Exit status"}) {
        EXPECT_TRUE(r.out.contains(QLatin1String(word))) << word;
    }
}

}  // namespace
}  // namespace k9

namespace k9 {
namespace {

// Each simulated run starts from a card at factory values, as a card that lost its state does.
TEST_F(K9ctlTest, RestoreSendsTheLastSavedStateBack) {
    // A fresh data folder has nothing to restore, so restore fails with exit 1.
    Result none = Run({QStringLiteral("restore")});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no saved state"))) << none.err.toStdString();

    // Sets two values in one run, one by name and one by id 0. This saved state is what the later
    // restore runs send back.
    ASSERT_EQ(Run({QStringLiteral("set"), QStringLiteral("EQ_1=150"), QStringLiteral("0=9")}).code, 0);
    Result r = Run({QStringLiteral("--trace"), QStringLiteral("restore")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Output is "ok: " followed by one tab-separated line per restored parameter. The "\n0\t"
    // check makes sure id 0 starts its own line.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("ok: "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("15\tEQ_1\t150\t")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n0\t"))) << r.out.toStdString();
    // One 0x94 and one 0x96 packet between the session's start and end.
    EXPECT_EQ(Lines(r.err, QStringLiteral("> 94 ")).size(), 1);
    EXPECT_EQ(Lines(r.err, QStringLiteral("> 96 ")).size(), 1);

    // The JSON form reports result "ok" and lists the two parameters that were set.
    Result json = Run({QStringLiteral("--json"), QStringLiteral("restore")});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(doc.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(doc.value(QStringLiteral("restored")).toArray().size(), 2);
}

}  // namespace
}  // namespace k9
