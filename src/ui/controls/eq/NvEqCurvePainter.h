#pragma once
// Draws the equaliser's total response curve and, shaded beneath it, the response of the current
// band. Pure drawing: margins and plot geometry come from the owning NvEQ and are applied to `rect`.

#include <QColor>
#include <QPolygonF>
#include <QRect>
#include <span>

#include "ui/controls/eq/NvEQLayout.h"
#include "ui/controls/eq/NvEQSettings.h"

class QPainter;

namespace ui {

class NvEqCurvePainter {
  public:
    struct Style {
        QColor colorLine{0, 255, 0};           // total curve; always drawn opaque
        QColor colorCurrLine{60, 60, 60, 50};  // fill and outline of the current band's response
        int lineWidth = 2;                     // outline width of the current band's response
    };

    // `total`: summed response in dB per point (empty: the flat line at 0 dB over `pointCount`
    // points). `current`: the current band's response, empty when there is none.
    static void Paint(QPainter& painter, const QRect& rect, const NvEQSettings& settings,
                      const NvEQLayout& layout, std::span<const double> total,
                      std::span<const double> current, int pointCount, const Style& style);

    // Screen y of the 0 dB line inside `rect`.
    static int ZeroLineY(const QRect& rect, const NvEQSettings& settings, const NvEQLayout& layout);

    // The curves have 1024 points however narrow the plot; where several fall into one column of
    // `column` pixels (one device pixel), only the one farthest from the zero line `y0` is drawn, so
    // peaks keep their height and a narrow plot strokes a third of the segments. The first and last
    // points are always kept.
    static QPolygonF ThinToColumns(const QPolygonF& points, double y0, double column);
};

}  // namespace ui
