// CTipWnd: one tip at a time, anchoring, replacement and expiry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ui/controls/CTipWnd.h"
#include "ui/controls/ControlUtil.h"

using ui::CTipWnd;

namespace {

// Counts the visible top-level tip windows, so a test can check that a second tip reuses the
// window already shown and that an expired tip has really gone.
int TopLevelTips() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<CTipWnd*>(w) && w->isVisible()) ++n;
    }
    return n;
}

TEST(TipWnd, BottomLeftCornerSitsOnTheAnchor) {
    CTipWnd* tip = CTipWnd::ShowTip(400, 300, QStringLiteral("已复制到设备"), 2000);
    ASSERT_NE(tip, nullptr);
    // QRect::bottomLeft() is the last row inside the window, so one row lower is the pixel just
    // below it; that point must be the anchor (400, 300).
    EXPECT_EQ(tip->geometry().bottomLeft() + QPoint(0, 1), QPoint(400, 300));
    // Much longer text makes the window taller, which is when a badly placed window would drift
    // off its anchor.
    tip->SetTip(QStringLiteral("一段长得多的提示文字，会折成好几行显示，而窗口的左下角仍然留在锚点上不动。"));
    EXPECT_EQ(tip->geometry().bottomLeft() + QPoint(0, 1), QPoint(400, 300)) << "resizing keeps the anchor";
    // The label is expected to wrap the long text within 300 pixels rather than widen the window.
    EXPECT_LE(tip->findChild<QWidget*>(QStringLiteral("txt_tip"))->width(), 300);
}

TEST(TipWnd, NextTipReplacesTheFirstAndRestartsTheTimer) {
    CTipWnd* first = CTipWnd::ShowTip(100, 100, QStringLiteral("第一条"), 5000);
    CTipWnd* second = CTipWnd::ShowTip(200, 150, QStringLiteral("第二条"), 1500);
    // While a tip is showing, ShowTip hands back that same window with the new text, anchor and
    // duration.
    EXPECT_EQ(first, second);
    EXPECT_EQ(CTipWnd::Current(), second);
    EXPECT_EQ(second->Text(), QStringLiteral("第二条"));
    EXPECT_EQ(second->Anchor(), QPoint(200, 150));
    // The 1500 ms of the second call replaces the 5000 ms of the first, and the timer is running
    // again.
    EXPECT_TRUE(second->TimerActive());
    EXPECT_EQ(second->DurationMs(), 1500);
    EXPECT_EQ(TopLevelTips(), 1);
}

TEST(TipWnd, ExpiresAndIsForgotten) {
    CTipWnd::ShowTip(100, 100, QStringLiteral("短暂"), 20);
    ASSERT_NE(CTipWnd::Current(), nullptr);
    // qWaitFor keeps processing events for up to 2000 ms, far more than the 20 ms the tip lives.
    EXPECT_TRUE(QTest::qWaitFor([] { return CTipWnd::Current() == nullptr; }, 2000));
    // Runs pending deleteLater deletions, so the expired window is destroyed before the windows
    // are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TopLevelTips(), 0);
    CTipWnd* again = CTipWnd::ShowTip(10, 10, QStringLiteral("新的"), 2000);
    ASSERT_NE(again, nullptr) << "a new tip is created after the old one went away";
    EXPECT_EQ(again->Text(), QStringLiteral("新的"));
}

TEST(TipWnd, AnchoredAtAControlOrTheSoundTabs) {
    QWidget window;
    window.setGeometry(50, 60, 400, 300);
    auto* control = new QWidget(&window);
    control->setGeometry(100, 40, 80, 30);
    ui::SetControlId(control, 12100);
    auto* tabs = new QWidget(&window);
    tabs->setObjectName(QStringLiteral("tab_sound"));
    tabs->setGeometry(0, 200, 300, 90);
    window.show();

    // An empty text gives no tip at all, so the call returns null.
    EXPECT_EQ(CTipWnd::ShowTipAtControl(&window, 12100, QString(), 2000), nullptr)
        << "empty texts are skipped";
    CTipWnd* tip = CTipWnd::ShowTipAtControl(&window, 12100, QStringLiteral("保存成功"), 3000);
    ASSERT_NE(tip, nullptr);
    // The control is 80 pixels wide, so the anchor is its top edge at x 40, the middle, mapped to
    // screen coordinates.
    EXPECT_EQ(tip->Anchor(), control->mapToGlobal(QPoint(40, 0)));
    EXPECT_EQ(tip->DurationMs(), 3000);
    tip = CTipWnd::ShowTipAtSoundTab(&window, QStringLiteral("加载完成"));
    ASSERT_NE(tip, nullptr);
    // The tab area is 300 pixels wide, so the anchor is the middle of its top edge at x 150; with
    // no duration given, the tip lasts 2000 ms.
    EXPECT_EQ(tip->Anchor(), tabs->mapToGlobal(QPoint(150, 0)));
    EXPECT_EQ(tip->DurationMs(), 2000);
}

}  // namespace
