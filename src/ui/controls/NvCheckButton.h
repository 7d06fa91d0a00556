#pragma once
// NvCheckButton ("nvcheckbtn"): a check box that toggles on a click or Space only when "autoCheck"
// is on; otherwise a click is reported (clicked()) and the owner sets the state, as the control
// binder does from the bound parameter. Its caption is centred on a frame skin. UI-thread only.

#include "ui/controls/SStateButton.h"

namespace ui {

class NvCheckButton : public SStateButton {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvcheckbtn,check")

  public:
    explicit NvCheckButton(QWidget* parent = nullptr);

  protected:
    void nextCheckState() override;
};

}  // namespace ui
