#pragma once
// CTipWnd: the transient tip that shows a short message near a control and goes away by itself.
// At most one tip is on screen in the process: showing a tip while another is up replaces its text
// and anchor and restarts the timer (timer 100) with the new duration. When the timer fires the
// window is destroyed and forgotten.
//
// The window is a bubble (padding 20, 10, 20, 25) holding a bold text "txt_tip" at most 300 pixels
// wide; it sizes itself to its content and keeps its anchor corner on the anchor point whenever
// its size changes. UI-thread only.

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace ui {

class CTipWnd : public QWidget {
    Q_OBJECT

  public:
    // Which corner (or edge) of the window sits on the anchor point.
    enum class AnchorMode { kTopLeft = 0, kBottomLeft = 1, kTopRight = 2, kBottomRight = 3, kTopCentre = 4 };
    static constexpr int kTimerId = 100;
    static constexpr int kDefaultDurationMs = 2000;

    // Shows `text` with the window's bottom-left corner at the screen point (x, y) for durationMs.
    static CTipWnd* ShowTip(int x, int y, const QString& text, int durationMs = kDefaultDurationMs);
    // Shows a tip at the middle of the top edge of the control `id` in `window` (the mouse cursor when
    // there is no such control). Empty texts are skipped (returns nullptr).
    static CTipWnd* ShowTipAtControl(QWidget* window, int id, const QString& text, int durationMs);
    // The same for the sound pad tabs (the control named "tab_sound"), for 2000 ms.
    static CTipWnd* ShowTipAtSoundTab(QWidget* window, const QString& text);
    // The tip on screen, or nullptr.
    static CTipWnd* Current();

    // A tip not managed by the process-wide slot (used to preview the look); call SetTip to fill it.
    explicit CTipWnd(QWidget* parent = nullptr);

    void SetTip(const QString& text);
    QString Text() const;
    QPoint Anchor() const { return m_anchor; }
    AnchorMode Mode() const { return m_mode; }
    void SetAnchor(const QPoint& anchor, AnchorMode mode);
    int DurationMs() const { return m_timer.interval(); }
    bool TimerActive() const { return m_timer.isActive(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    static CTipWnd* ShowAtAnchor(const QPoint& anchor, const QString& text, int durationMs);
    void Reposition();

    QLabel* m_text = nullptr;
    QPoint m_anchor;
    AnchorMode m_mode = AnchorMode::kBottomLeft;
    QTimer m_timer;
};

}  // namespace ui
