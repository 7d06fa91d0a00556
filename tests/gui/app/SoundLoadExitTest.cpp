// The tray's Exit follows the loading dialog's flag: refused while a sound is being loaded into
// the card, allowed again once the load has ended.
#include "AppFixture.h"
#include "core/sound/SoundLoadFlag.h"
#include "ui/app/MainHideWnd.h"

using k9test::AppFixture;

TEST_F(AppFixture, ExitIsRefusedWhileASoundLoadIsUnderWay) {
    {
        const k9::CSoundLoadScope loading;  // what the loading dialog holds for its lifetime
        EXPECT_TRUE(m_app->IsLoadingSounds());
        EXPECT_FALSE(m_app->HideWnd()->Exit());
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_EQ(m_messages[0], QStringLiteral("正在载入特效，暂时不能退出软件"));
        EXPECT_FALSE(m_app->IsQuitRequested());
    }
    EXPECT_FALSE(m_app->IsLoadingSounds());
    EXPECT_TRUE(m_app->HideWnd()->Exit());
    EXPECT_TRUE(m_app->IsQuitRequested());
}
