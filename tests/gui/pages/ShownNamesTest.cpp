// Built-in and default names shown in the interface's language; the user's own names as typed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

#include "ui/app/AppTranslator.h"
#include "ui/pages/ShownNames.h"

namespace {

// One stored name and the text expected for it under each interface language.
struct Case {
    const char* stored;
    const char* en;
    const char* cn;
};

// Lets gtest print a failing case by its English text instead of raw UTF-8 bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.en; }

class ShownNames : public ::testing::TestWithParam<Case> {};

TEST_P(ShownNames, TranslatesBuiltInNamesOnly) {
    const QString stored = QString::fromUtf8(GetParam().stored);
    for (const char* language : {"en", "cn"}) {
        // Each language is installed in turn and removed after its check, so an earlier translator
        // cannot answer for the next language.
        std::unique_ptr<QTranslator> t = k9::InstallTranslation(QString::fromLatin1(language));
        // A null translator means the language could not be installed.
        ASSERT_NE(t, nullptr) << language;
        const char* expected = QByteArray(language) == "en" ? GetParam().en : GetParam().cn;
        EXPECT_EQ(k9::ShownName(stored), QString::fromUtf8(expected)) << language;
        QCoreApplication::removeTranslator(t.get());
    }
}

// Cases are named N0 to N8 by index because the stored names are not valid test identifiers; they
// show that only exact whole names are translated, while suffixed, extended, window and empty
// texts stay as stored.
INSTANTIATE_TEST_SUITE_P(Names, ShownNames,
                         ::testing::Values(Case{"聊天", "Chat", "聊天"},          // a card effect
                                           Case{"自定义3", "User 3", "自定义3"},  // a custom slot's default
                                           Case{"自定义1(Ctrl+F1)", "User 1(Ctrl+F1)",
                                                "自定义1(Ctrl+F1)"},                    // with its hotkey
                                           Case{"专业歌手", "Pro singer", "专业歌手"},  // a built-in preset
                                           Case{"我的歌", "我的歌", "我的歌"},          // the user's own name
                                           Case{"聊天2", "聊天2", "聊天2"},             // only whole names
                                           Case{"磁性(a)(b)", "磁性(a)(b)", "磁性(a)(b)"},
                                           Case{"保存", "保存", "保存"},  // a window text, not a name
                                           Case{"", "", ""}),
                         [](const auto& info) { return "N" + std::to_string(info.index); });

// Only group ids 1, 2 and 3 get a name; -1 and 5 give an empty string.
TEST(ShownGroupName, NamesTheGroupsAndNothingElse) {
    std::unique_ptr<QTranslator> t = k9::InstallTranslation(QStringLiteral("en"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(k9::ShownGroupName(1), QStringLiteral("Equalizer"));
    EXPECT_EQ(k9::ShownGroupName(2), QStringLiteral("Reverb"));
    EXPECT_EQ(k9::ShownGroupName(3), QStringLiteral("Voice change"));
    EXPECT_TRUE(k9::ShownGroupName(-1).isEmpty());
    EXPECT_TRUE(k9::ShownGroupName(5).isEmpty());
    // The translator is removed so later tests start without it.
    QCoreApplication::removeTranslator(t.get());
}

}  // namespace
