// The master volume of PulseAudio's default sink: read from the server tools/test starts, and
// "no server" reported as no volume (the loader then counts it as full volume).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include "core/sound/MasterVolume.h"
#include "platform/PulseMasterVolume.h"

namespace {

// Runs pactl, waiting up to 5 s. It succeeds only on a normal exit with code 0, and then stores
// the trimmed standard output when out is given.
bool Pactl(const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    if (out != nullptr) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

// Restores an environment variable on scope exit: it puts back the earlier value, or unsets the
// variable if it was not set before.
class EnvGuard {
  public:
    explicit EnvGuard(const char* name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {}
    ~EnvGuard() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }

  private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

}  // namespace

// PULSE_SERVER points at a socket that does not exist. The read, allowed 2000 ms, must give up in
// under 1500 ms and leave scalar untouched. The installed reader then reports 100 percent with
// available false. The reader is cleared afterwards so later tests do not inherit it.
TEST(PulseMasterVolume, NoServerMeansNoVolumeQuickly) {
    EnvGuard guard("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/k9-no-pulse");
    float scalar = -1;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(k9::ReadPulseMasterVolume(&scalar, 2000));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_EQ(scalar, -1);
    k9::InstallPulseMasterVolume();
    bool available = true;
    EXPECT_EQ(k9::ReadMasterVolumePercent(&available), 100);
    EXPECT_FALSE(available);
    k9::SetMasterVolumeReader({});
}

// 150% reads back as scalar 1.0, so the read is capped at full volume. 50% becomes 51 percent in
// ReadMasterVolumePercent. The sink is left at 100% at the end.
TEST(PulseMasterVolume, ReadsTheDefaultSinkVolume) {
    QString sink;
    if (!Pactl({QStringLiteral("get-default-sink")}, &sink) || sink.isEmpty()) {
        GTEST_SKIP() << "no PulseAudio server with a default sink (tools/test starts one)";
    }
    QString before;
    Pactl({QStringLiteral("get-sink-volume"), sink}, &before);
    struct Case {
        const char* set;
        float scalar;
        int percent;
    } cases[] = {{"50%", 0.5f, 51}, {"100%", 1.0f, 100}, {"150%", 1.0f, 100}, {"0%", 0.0f, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Pactl({QStringLiteral("set-sink-volume"), sink, QString::fromLatin1(c.set)}));
        float scalar = -1;
        ASSERT_TRUE(k9::ReadPulseMasterVolume(&scalar)) << c.set;
        EXPECT_NEAR(scalar, c.scalar, 0.001) << c.set;
        k9::InstallPulseMasterVolume();
        EXPECT_EQ(k9::ReadMasterVolumePercent(), c.percent) << c.set;
    }
    k9::SetMasterVolumeReader({});
    Pactl({QStringLiteral("set-sink-volume"), sink, QStringLiteral("100%")});
}
