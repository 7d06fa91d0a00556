/*
 * Derives the plot's pixel scales from the control's rectangle and the settings; NvEQ's Relayout
 * calls it on each resize and on each change to an int setting or zeroXFreq.
 */
#include "ui/controls/eq/NvEQLayout.h"

#include <cmath>

#include "ui/controls/eq/EqMath.h"

namespace ui {

NvEQLayout NvEQLayout::Compute(const QRect& rect, const NvEQSettings& s) {
    // The toolkit's rectangles end one past the last pixel, so right = x + width.
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    NvEQLayout l;
    l.client = rect;
    // Integer division: whatever the rows leave over ends up in effBottom. Example: height 150,
    // tdist 18, bdist 16 and nKedu 4 give rowHeight 29, plotHeight 116 and effBottom 16.
    l.rowHeight = s.nKedu > 0 ? (bottom - s.bdist - top - s.tdist) / s.nKedu : 0;
    const int rows = s.nKedu > 0 ? s.nKedu : 0;
    l.effBottom = bottom - l.rowHeight * rows - top - s.tdist;
    l.plotWidth = right - s.rdist - s.ldist - left;
    l.plotHeight = l.rowHeight * rows;
    const double decades = std::log10(EqMath::kAxisEndFreq) - std::log10(static_cast<double>(s.zeroXFreq));
    // A zeroXFreq at or beyond the axis end gives pixPerDecade 0, which makes IsEmpty true.
    l.pixPerDecade = decades > 0.0 ? l.plotWidth / decades : 0.0;
    l.pixPerPoint = static_cast<double>(l.plotWidth) / EqMath::kPointCount;
    l.pixPerDb = s.dbMax != s.dbMin ? static_cast<double>(l.plotHeight) / (s.dbMax - s.dbMin) : 0.0;
    return l;
}

}  // namespace ui
