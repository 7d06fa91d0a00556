// The panel started on a damaged settings file: the user is told once that a copy was kept, and
// the program runs on.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "AppFixture.h"
#include "core/base/ProfileDamage.h"

namespace {

class SettingsDamageTest : public k9test::AppFixture {
  protected:
    void PrepareSettings(k9::ProfileFile& settings) override {
        QFile file(settings.Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QRandomGenerator gen(7);
        for (int i = 0; i < 20 * 1024; ++i) m_garbage.append(char(gen.bounded(256)));
        file.write(m_garbage);
    }
    QByteArray m_garbage;
};

TEST_F(SettingsDamageTest, UserIsToldOnceAndTheBytesAreKept) {
    ASSERT_TRUE(k9test::WaitFor([this] { return !m_messages.isEmpty(); }));
    const QStringList copies =
        QDir(m_dataDir.path()).entryList({QStringLiteral("NVK9MAXCFG.db.damaged-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    QFile copy(m_dataDir.filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), m_garbage);
    EXPECT_TRUE(m_messages.first().contains(copies.first())) << m_messages.first().toStdString();

    // Settings are saved as usual afterwards, and nothing more is said.
    k9::ProfileFile settings(m_dataDir.filePath(QStringLiteral("NVK9MAXCFG.db")));
    ASSERT_TRUE(settings.WriteInt(QStringLiteral("Settings"), QStringLiteral("CloseBtnOperation"), 0));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(m_messages.size(), 1);
    QFile again(settings.Path());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(k9::ProfileFormatDamage(again.readAll()).isEmpty());
}

}  // namespace
