#pragma once
// CDlgSaveEffect: saves the whole current effect under a name into one of fifteen custom slots:
// "自定义1"…"自定义3" are the card's custom effects 0…2 (effect buttons 10009–10011), "自定义4"…
// "自定义15" the user's custom effects 0…11 on the computer (buttons 10012–10023). It only collects
// and checks the input; the workspace saves. Every refusal keeps the dialog open with the input
// unchanged; it closes with Accepted only after a successful save. UI thread only.

#include "ui/controls/SDlgBase.h"

class QComboBox;
class QLineEdit;

namespace k9 {

class CWorkSpace;

class CDlgSaveEffect : public ui::SDlgBase {
    Q_OBJECT
  public:
    static constexpr int kSlotCount = 15;
    static constexpr int kCardSlots = 3;
    static constexpr int kMaxNameChars = 12;

    // `workSpace` (not owned) may be null: the save is then refused with "保存失败！".
    explicit CDlgSaveEffect(CWorkSpace* workSpace, QWidget* parent = nullptr);

    QComboBox* SlotCombo() const { return m_combo; }
    QLineEdit* NameEdit() const { return m_name; }

  protected:
    void OnOK() override;

  private:
    CWorkSpace* m_workSpace;
    QComboBox* m_combo = nullptr;
    QLineEdit* m_name = nullptr;
};

}  // namespace k9
