#pragma once
// The offer to re-apply the panel's values to a card that came back (re-plug, resume) with others:
// a bar along the bottom of the main window, not modal, naming how many values differ, with
// "恢复面板设置" (one flush of the panel's state through the workspace) and "忽略". While it shows,
// the window carries the dynamic property "outOfSync" = true. It follows the workspace's
// StateOutOfSync notice and hides when the card is back in step. UI thread only.

#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;

namespace k9 {

class CWorkSpace;

class CStateRestoreBar : public QFrame {
    Q_OBJECT
  public:
    // Lies over the bottom edge of `window`, which must outlive it; `ws` likewise.
    CStateRestoreBar(CWorkSpace& ws, QWidget* window);

    QPushButton* ReapplyButton() const { return m_reapply; }
    QPushButton* DismissButton() const { return m_dismiss; }
    QString Text() const;

  private:
    void OnOutOfSync(const QList<int>& ids);
    void Reapply();
    void Place();

    CWorkSpace& m_ws;
    QWidget* m_window;
    QLabel* m_text = nullptr;
    QPushButton* m_reapply = nullptr;
    QPushButton* m_dismiss = nullptr;
};

}  // namespace k9
