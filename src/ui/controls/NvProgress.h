#pragma once
// NvProgress ("nvprogress"): the card panel's plain progress bar (effect downloads, sound playback).
// Draws like the toolkit's bar: background skin, position skin over the filled part. UI thread only.

#include "ui/controls/SProgress.h"

namespace ui {

class NvProgress : public SProgress {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvprogress")

  public:
    explicit NvProgress(QWidget* parent = nullptr) : SProgress(parent) {}
};

}  // namespace ui
