#pragma once
// SSimpleToolTip: the small value tip the sliders show next to their thumb. One window per process,
// shared by every slider and reference-counted: the first slider that needs it creates it (Acquire)
// and the last slider that used it destroys it (Release). A borderless tool window titled
// "simple tooltip" that stays on top and never takes the focus.
// UI-thread only.

#include <QString>
#include <QWidget>

namespace ui {

class SSimpleToolTip : public QWidget {
    Q_OBJECT

  public:
    // Adds a reference, creating the window on the first one.
    static SSimpleToolTip* Acquire();
    // Drops a reference; the window is destroyed with the last one. Extra calls do nothing.
    static void Release();
    // The window while any reference is held, else nullptr.
    static SSimpleToolTip* Instance();
    static int RefCount();

    // Shows `text` with the window's top-left at the screen point (x, y), moved left and up so it
    // stays inside the work area of its monitor. Measures the text word-wrapped in a 500 × 1000
    // box; the window is the text's size plus 10 each way.
    void ShowTip(int x, int y, const QString& text);
    // Hides the window and clears the text.
    void HideTip();
    QString Text() const { return m_text; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    explicit SSimpleToolTip();
    QString m_text;
};

}  // namespace ui
