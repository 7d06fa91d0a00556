#pragma once
// SEdit2 ("edit2"): an edit box that asks its owner for value steps: after the edit's own key
// handling Enter raises EventEditValueChanging with 0, Up with +1 and Down with −1; the wheel
// raises +1 for a positive delta and −1 otherwise; a double click selects all the text. While it
// has the focus it draws "focusSkin" over its frame. UI-thread only.

#include <QColor>
#include <QLineEdit>

namespace ui {

class SEdit2 : public QLineEdit {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "edit2,edit,richedit")
    Q_PROPERTY(QString cueText READ cueText WRITE setCueText)
    Q_PROPERTY(QColor cueColor READ cueColor WRITE setCueColor)
    Q_PROPERTY(QString focusSkin READ focusSkin WRITE setFocusSkin)

  public:
    explicit SEdit2(QWidget* parent = nullptr);

    QString cueText() const { return placeholderText(); }
    void setCueText(const QString& text) { setPlaceholderText(text); }
    QColor cueColor() const;
    void setCueColor(const QColor& color);
    QString focusSkin() const { return m_focusSkin; }
    void setFocusSkin(const QString& skin);

  Q_SIGNALS:
    // The owner should step its value: 0 (Enter), +1 or −1.
    void EventEditValueChanging(int step);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_focusSkin;
};

}  // namespace ui
