#pragma once
// SDlgBase: the frame shared by the small modal dialogs (SDlgInput, SInputHotKeyDlg): a borderless
// rounded panel with a caption "txt_title", a close button "btn_close", a content area, and the
// buttons "btnOK" (id 1) and "btnCancel" (id 2). The caption area moves the window.
// "btnCancel" and "btn_close" close with Cancel; "btnOK" calls OnOK(). UI-thread only.

#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ui {

class SDlgBase : public QDialog {
    Q_OBJECT

  public:
    explicit SDlgBase(QWidget* parent = nullptr);

    QLabel* TitleLabel() const { return m_title; }
    QPushButton* OkButton() const { return m_ok; }

  protected:
    // Where subclasses put their controls (between the caption and the buttons).
    QVBoxLayout* ContentLayout() const { return m_content; }
    // "btnOK" was pressed; the default accepts.
    virtual void OnOK() { accept(); }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QLabel* m_title = nullptr;
    QPushButton* m_ok = nullptr;
    QVBoxLayout* m_content = nullptr;
    QPoint m_dragOffset;
    bool m_moving = false;
};

}  // namespace ui
