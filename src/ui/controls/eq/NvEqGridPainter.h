#pragma once
// Draws the equaliser's scale: horizontal dB lines with "%ddB" labels and vertical frequency lines
// with their labels. Pure drawing; the margins and plot geometry come from the owning NvEQ and are
// applied to `rect`, so it can render into a QImage in tests.

#include <QColor>
#include <QFont>
#include <QPen>
#include <QRect>

#include "ui/controls/eq/NvEQLayout.h"
#include "ui/controls/eq/NvEQSettings.h"

class QPainter;

namespace ui {

class NvEqGridPainter {
  public:
    // Lines are drawn in the text colour at this opacity and labels in the full colour, so that a
    // theme's bright text colour gives quiet lines and legible labels.
    static constexpr double kLineOpacity = 0.3;

    static void Paint(QPainter& painter, const QRect& rect, const NvEQSettings& settings,
                      const NvEQLayout& layout, const QColor& color, const QFont& font);

    // x of the vertical line at `frequency` inside `rect` (plot width from `layout`).
    static int FrequencyLineX(const QRect& rect, const NvEQSettings& settings, const NvEQLayout& layout,
                              double frequency);

  private:
    struct Pens {
        QPen line;
        QPen text;
    };
    static void PaintDbLines(QPainter& painter, const QRect& rect, const NvEQSettings& s, const NvEQLayout& l,
                             const Pens& pens);
    static void PaintFrequencyLines(QPainter& painter, const QRect& rect, const NvEQSettings& s,
                                    const NvEQLayout& l, const Pens& pens);
};

}  // namespace ui
