#pragma once
// NvVumeter ("nvvumeter"): an NvProgress under its own class name, so that an NvVuGroup finds its
// meters among its children. UI thread only.

#include "ui/controls/NvProgress.h"

namespace ui {

class NvVumeter : public NvProgress {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvvumeter")

  public:
    explicit NvVumeter(QWidget* parent = nullptr) : NvProgress(parent) {}
};

}  // namespace ui
