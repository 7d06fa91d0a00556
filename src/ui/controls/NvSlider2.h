#pragma once
// NvSlider2 ("nvslider2"): an NvSlider whose filled part runs from "selectPos" to the value (a
// slider around a centre value), and which also shows the value tip after a wheel step or a key.
// UI-thread only.

#include "ui/controls/NvSlider.h"

namespace ui {

class NvSlider2 : public NvSlider {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvslider2")
    Q_PROPERTY(int selectPos READ selectPos WRITE setSelectPos)

  public:
    explicit NvSlider2(QWidget* parent = nullptr);

    int selectPos() const { return m_selectPos; }
    void setSelectPos(int value);

    // From "selectPos" (limited to the range) to the value, whichever side of it the value is on.
    QRect PosRect() const override;

  protected:
    bool ShowsPos() const override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int m_selectPos = 0;
};

}  // namespace ui
