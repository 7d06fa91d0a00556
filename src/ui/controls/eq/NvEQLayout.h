#pragma once
// Geometry of the equaliser's plot, derived from the control's rectangle and settings each time the
// control changes size. All zero until the first size change.

#include <QRect>

#include "ui/controls/eq/NvEQSettings.h"

namespace ui {

struct NvEQLayout {
    QRect client;       // the control's rectangle at the last size change
    int rowHeight = 0;  // height of one horizontal division
    int effBottom = 0;  // bottom margin plus what the division left over
    int plotWidth = 0;
    int plotHeight = 0;  // rowHeight · nKedu
    double pixPerDecade = 0.0;
    double pixPerPoint = 0.0;
    double pixPerDb = 0.0;

    // Layout of `rect`. Settings that would divide by zero (nKedu ≤ 0, dbMax = dbMin) give zero rows
    // or zero pixels per dB instead.
    static NvEQLayout Compute(const QRect& rect, const NvEQSettings& settings);

    bool IsEmpty() const {
        return plotWidth <= 0 || plotHeight <= 0 || pixPerDecade <= 0.0 || pixPerDb <= 0.0;
    }
};

}  // namespace ui
