#pragma once
// A small self-closing popup (the about box, the sound volume popup): a frameless tool window that
// closes itself when it loses activation while the mouse is outside it, or when its "btn_close" is
// clicked. Each one deletes itself once closed. An optional handler sees every button click first
// and may take it (return true). UI thread only.

#include <QWidget>
#include <functional>

class QAbstractButton;

namespace k9 {

class SDlgInactiveClose : public QWidget {
    Q_OBJECT
  public:
    using ClickHandler = std::function<bool(QAbstractButton* sender)>;

    explicit SDlgInactiveClose(QWidget* parent = nullptr);

    // Call after the content is built: connects every button of the popup to the handler and
    // "btn_close" to closing.
    void HookButtons(ClickHandler handler = {});
    // Deactivation rule, separated for tests: close when inactive and the cursor is outside.
    bool ShouldCloseOnDeactivate(const QPoint& cursorGlobal) const;

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    ClickHandler m_handler;
};

}  // namespace k9
