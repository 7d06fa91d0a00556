/*
 * Draws the equaliser's scale. Paint sets antialiasing and the font, makes a faded line pen and a
 * full-colour text pen from one colour, draws the dB rows and then the frequency columns, and
 * restores the painter. Positions come from the margins in the settings (ldist, tdist, rdist) and
 * from the layout (rowHeight, plotWidth, effBottom). Frequencies map to x on a log scale running
 * from zeroXFreq to EqMath::kAxisEndFreq.
 */
#include "ui/controls/eq/NvEqGridPainter.h"

#include <QPainter>
#include <array>
#include <cmath>

#include "ui/controls/eq/EqMath.h"

namespace ui {

namespace {

// One vertical grid line; the entries in kFrequencyLines rise in frequency.
struct FrequencyLine {
    int frequency;
    const char* label;  // nullptr: unlabelled line
};

// The first line is replaced by the left-edge frequency, so it always falls on the plot's left edge.
constexpr std::array<FrequencyLine, 29> kFrequencyLines{{
    {10, nullptr},   {20, "20Hz"},    {30, nullptr},   {40, nullptr},    {50, "50Hz"},     {60, nullptr},
    {70, nullptr},   {80, nullptr},   {90, nullptr},   {100, "100Hz"},   {200, "200Hz"},   {300, nullptr},
    {400, nullptr},  {500, "500Hz"},  {600, nullptr},  {700, nullptr},   {800, nullptr},   {900, nullptr},
    {1000, "1kHz"},  {2000, "2kHz"},  {3000, nullptr}, {4000, nullptr},  {5000, "5kHz"},   {6000, nullptr},
    {7000, nullptr}, {8000, nullptr}, {9000, nullptr}, {10000, "10kHz"}, {20000, "20kHz"},
}};

// Lines sit on pixel centres so a 1-pixel pen stays one pixel wide at 1x.
constexpr double kPixelCentre = 0.5;

}  // namespace

void NvEqGridPainter::Paint(QPainter& painter, const QRect& rect, const NvEQSettings& settings,
                            const NvEQLayout& layout, const QColor& color, const QFont& font) {
    // Save and restore leave the caller's pen, font and render hints as they were once Paint
    // returns.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font);
    QColor lineColor = color;
    // The alpha is multiplied rather than set, so a translucent text colour stays translucent:
    // alpha 1.0 gives lines at 0.3, and alpha 0.5 gives 0.15.
    lineColor.setAlphaF(color.alphaF() * kLineOpacity);
    const Pens pens{QPen(lineColor, 1.0), QPen(color, 1.0)};
    PaintDbLines(painter, rect, settings, layout, pens);
    PaintFrequencyLines(painter, rect, settings, layout, pens);
    painter.restore();
}

int NvEqGridPainter::FrequencyLineX(const QRect& rect, const NvEQSettings& s, const NvEQLayout& l,
                                    double frequency) {
    // The offset is the frequency's share of the decades between zeroXFreq and the axis end, times
    // plotWidth. At zeroXFreq the offset is 0 and x is rect.x() + ldist; a frequency halfway in
    // log terms lands at half the plot width.
    const double decades = std::log10(EqMath::kAxisEndFreq) - std::log10(static_cast<double>(s.zeroXFreq));
    const double offset =
        (std::log10(frequency) - std::log10(static_cast<double>(s.zeroXFreq))) * l.plotWidth / decades;
    // trunc rounds toward zero, so both positive and negative offsets lose their fraction toward
    // the left edge.
    return rect.x() + s.ldist + static_cast<int>(std::trunc(offset));
}

void NvEqGridPainter::PaintDbLines(QPainter& painter, const QRect& rect, const NvEQSettings& s,
                                   const NvEQLayout& l, const Pens& pens) {
    // nKedu is the number of intervals, so nKedu + 1 lines are drawn. A count of zero or less
    // draws nothing and also avoids the division below.
    if (s.nKedu <= 0) return;
    const int x0 = rect.x() + s.ldist;
    const int x1 = rect.x() + rect.width() - s.rdist;
    // This is integer division. For example, 12 to -12 dB with nKedu 8 gives a step of 3 and rows
    // at 12, 9, … -12; any remainder of the span is dropped.
    const int stepDb = (s.dbMax - s.dbMin) / s.nKedu;
    // Only x and width matter here, a column 2 pixels in from the left and ldist - 4 wide; each
    // row sets its own y and height.
    const QRect labelColumn(rect.x() + 2, 0, s.ldist - 4, 0);
    for (int k = 0; k <= s.nKedu; ++k) {
        // Rows are spaced by the layout's rowHeight from the top margin, not by stepDb times
        // pixPerDb.
        const int y = rect.y() + s.tdist + k * l.rowHeight;
        painter.setPen(pens.line);
        painter.drawLine(QPointF(x0, y + kPixelCentre), QPointF(x1, y + kPixelCentre));
        const int value = s.dbMax - k * stepDb;
        // A row is labelled only when its value is a multiple of dbKeduVal. A dbKeduVal of 0 turns
        // labels off and avoids a modulo by zero, and so does a margin under 5 pixels. Example:
        // step 3 with dbKeduVal 6 labels 12, 6, 0, -6 and -12.
        if (s.dbKeduVal == 0 || value % s.dbKeduVal != 0 || labelColumn.width() <= 0) continue;
        const QRect box(labelColumn.x(), y - 7, labelColumn.width(), l.rowHeight + 2);
        painter.setPen(pens.text);
        painter.drawText(box, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                         QStringLiteral("%1dB").arg(value));
    }
}

void NvEqGridPainter::PaintFrequencyLines(QPainter& painter, const QRect& rect, const NvEQSettings& s,
                                          const NvEQLayout& l, const Pens& pens) {
    // Lines run from the top margin down to effBottom above the rect's bottom, and the labels go
    // below that end.
    const int y0 = rect.y() + s.tdist;
    const int y1 = rect.y() + rect.height() - l.effBottom;
    const QFontMetrics metrics(painter.font());
    for (size_t i = 0; i < kFrequencyLines.size(); ++i) {
        const double frequency = i == 0 ? s.zeroXFreq : kFrequencyLines[i].frequency;
        const int x = FrequencyLineX(rect, s, l, frequency);
        painter.setPen(pens.line);
        painter.drawLine(QPointF(x + kPixelCentre, y0), QPointF(x + kPixelCentre, y1));
        if (!kFrequencyLines[i].label) continue;
        // The label's top-left corner is at (x − 12, line end + 5).
        const QString text = QString::fromLatin1(kFrequencyLines[i].label);
        painter.setPen(pens.text);
        // The QPointF overload of drawText places the baseline, so the ascent is added to put the
        // label's top at y1 + 5.
        painter.drawText(QPointF(x - 12, y1 + 5 + metrics.ascent()), text);
    }
}

}  // namespace ui
