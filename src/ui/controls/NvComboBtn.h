#pragma once
// NvComboBtn ("nvcombobtn"): a push button that owns a drop-down window. The owner opens the drop-down
// (SetDropDown) from the click; when the drop-down is destroyed the button sends a mouse move at the
// cursor's position to its window, so hover states under the cursor are refreshed, and forgets it.
// UI-thread only.

#include <QPointer>
#include <QPushButton>

namespace ui {

class NvComboBtn : public QPushButton {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvcombobtn,button")
    Q_PROPERTY(int animateTime READ animateTime WRITE setAnimateTime)

  public:
    explicit NvComboBtn(QWidget* parent = nullptr);

    // Time in ms the drop-down window is given for its opening animation.
    int animateTime() const { return m_animateTime; }
    void setAnimateTime(int ms) { m_animateTime = ms; }

    // Takes note of the open drop-down window (not owned; it deletes itself when closed).
    void SetDropDown(QWidget* dropDown);
    QWidget* DropDown() const { return m_dropDown; }

  protected:
    // The button, then a small chevron at its right end (turned up while the drop-down is open).
    void paintEvent(QPaintEvent* event) override;

  private:
    void OnDropDownDestroyed();

    int m_animateTime = 0;
    QPointer<QWidget> m_dropDown;
};

}  // namespace ui
