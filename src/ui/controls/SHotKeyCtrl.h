#pragma once
// SHotKeyCtrl ("hotkey"): an edit that records one key combination instead of text, like the
// system hotkey control: pressing Ctrl+Alt+A shows "Ctrl+Alt+A"; modifiers alone show a
// partial combination; Backspace or Delete alone clears it. Tab, Enter and Esc keep their dialog
// meaning. The input method is off. UI-thread only.

#include <QLineEdit>
#include <cstdint>

namespace ui {

class SHotKeyCtrl : public QLineEdit {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "hotkey")

  public:
    explicit SHotKeyCtrl(QWidget* parent = nullptr);

    // Sets the shown combination (virtual key and HotKey modifier flags).
    void SetHotKey(uint16_t virtualKey, uint16_t modifiers);
    uint16_t VirtualKey() const { return m_vk; }
    uint16_t Modifiers() const { return m_modifiers; }

  Q_SIGNALS:
    void HotKeyChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void Show();

    uint16_t m_vk = 0;
    uint16_t m_modifiers = 0;
};

}  // namespace ui
