#pragma once
// CDlgSavePreset: saves the current settings of one preset group (1 equaliser, 2 reverb, 3 voice
// change) under a name into one of the group's four custom preset slots. It only collects and
// checks the input; the workspace saves (it needs no card: presets live on the computer). Every
// refusal keeps the dialog open with the input unchanged. UI thread only.

#include "ui/controls/SDlgBase.h"

class QComboBox;
class QLineEdit;

namespace k9 {

class CWorkSpace;

class CDlgSavePreset : public ui::SDlgBase {
    Q_OBJECT
  public:
    static constexpr int kSlotCount = 4;
    static constexpr int kMaxNameChars = 12;

    // `workSpace` (not owned) may be null: the save is then refused with "保存失败！".
    CDlgSavePreset(CWorkSpace* workSpace, int group, QWidget* parent = nullptr);

    int Group() const { return m_group; }
    QComboBox* SlotCombo() const { return m_combo; }
    QLineEdit* NameEdit() const { return m_name; }

  protected:
    void OnOK() override;

  private:
    CWorkSpace* m_workSpace;
    int m_group;
    QComboBox* m_combo = nullptr;
    QLineEdit* m_name = nullptr;
};

}  // namespace k9
