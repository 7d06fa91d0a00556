#pragma once
// NvRadioButton ("nvradiobtn"): a radio button that checks itself on a click or on receiving the
// focus only when "autoCheck" is on; otherwise its owner sets the state. Checking one unchecks the
// other NvRadioButtons of the same parent. Unlike Qt's exclusive groups, the owner may also uncheck
// the checked one (a preset group with no preset selected). UI-thread only.

#include "ui/controls/SStateButton.h"

namespace ui {

class NvRadioButton : public SStateButton {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvradiobtn,radio")

  public:
    explicit NvRadioButton(QWidget* parent = nullptr);

  protected:
    void nextCheckState() override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void UncheckSiblings();
};

}  // namespace ui
