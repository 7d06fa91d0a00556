// Paced repaints: a burst of updates costs one repaint a screen frame, a lone update after a quiet
// spell is painted at once, and nothing held back is lost.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>

#include "../../support/WaitFor.h"
#include "ui/controls/FramePacer.h"

using k9test::WaitFor;

namespace {

class CountingWidget : public QWidget {
  public:
    int paints = 0;
    QRegion painted;

  protected:
    void paintEvent(QPaintEvent* e) override {
        ++paints;
        painted += e->region();
    }
};

class FramePacerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_window.resize(200, 100);
        m_pacer = ui::FramePacer::Install(&m_window, 16);  // a 60 Hz screen's frame
        m_window.show();
        ASSERT_TRUE(WaitFor([this] { return m_window.paints > 0; }));
        Settle();
    }
    // Lets any held-back repaint through and waits out a frame, so the next update starts fresh.
    void Settle() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3 * m_pacer->FrameMs())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        m_window.paints = 0;
        m_window.painted = QRegion();
    }

    CountingWidget m_window;
    ui::FramePacer* m_pacer = nullptr;
};

TEST_F(FramePacerTest, ALoneUpdateIsPaintedAtOnce) {
    const int deferred = m_pacer->Deferred();
    m_window.update(QRect(10, 10, 20, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window.paints, 1);
    EXPECT_EQ(m_pacer->Deferred(), deferred);
}

TEST_F(FramePacerTest, ABurstIsPaintedOnceAFrameNotOnceAChange) {
    m_window.update(QRect(0, 0, 10, 10));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_window.paints, 1);
    // Forty more changes, each followed by a turn of the loop, as a knob drag makes them.
    QElapsedTimer burst;
    burst.start();
    for (int i = 1; i <= 40; ++i) {
        m_window.update(QRect(i * 4, 50, 4, 4));
        QCoreApplication::processEvents();
    }
    const qint64 frames = burst.elapsed() / m_pacer->FrameMs();
    // At most one repaint per frame that passed (a busy machine may let several pass).
    EXPECT_LE(m_window.paints, 2 + frames);
    EXPECT_LT(m_window.paints, 41);
    EXPECT_GT(m_pacer->Deferred(), 0);
    // The last change is not left unpainted: a held-back repaint comes by itself.
    EXPECT_TRUE(WaitFor([&] { return m_window.painted.contains(QRect(160, 50, 4, 4)); }, 1000));
}

TEST_F(FramePacerTest, TheReleasedRepaintCoversEveryChangeOfTheBurst) {
    m_window.update(QRect(0, 0, 10, 10));
    QCoreApplication::processEvents();
    m_window.paints = 0;
    m_window.painted = QRegion();
    const QRegion changes = QRegion(20, 20, 10, 10) + QRegion(150, 60, 20, 20) + QRegion(90, 5, 5, 5);
    for (const QRect& r : changes) m_window.update(r);
    ASSERT_TRUE(WaitFor([this] { return m_window.paints > 0; }, 1000));
    EXPECT_EQ(m_window.painted.intersected(changes), changes);
}

TEST_F(FramePacerTest, ARepaintWithinAFrameWaitsForItsEndButIsNotLost) {
    m_window.update();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_window.paints, 1);
    m_window.repaint(QRect(5, 5, 5, 5));  // Qt asks the window with the same request
    EXPECT_TRUE(WaitFor([this] { return m_window.paints == 2; }, 1000));
}

}  // namespace
