/*
 * Draws nothing from its own state apart from the style. Each paint reads the parent NvEQ's model,
 * settings and layout and hands them to NvEqCurvePainter. Reading Band() and Total() here is what
 * makes the model bring stale band responses and the summed curve up to date. Style setters
 * repaint only when the value changes.
 */
#include "ui/controls/eq/NvEqCurve.h"

#include <QPainter>

#include "ui/controls/eq/EqBandModel.h"
#include "ui/controls/eq/NvEQ.h"

namespace ui {

NvEqCurve::NvEqCurve(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

NvEQ* NvEqCurve::Owner() const { return qobject_cast<NvEQ*>(parentWidget()); }

void NvEqCurve::SetLineWidth(int width) {
    if (width == m_style.lineWidth) return;
    m_style.lineWidth = width;
    update();
}

void NvEqCurve::SetColorLine(const QColor& color) {
    if (color == m_style.colorLine) return;
    m_style.colorLine = color;
    update();
}

void NvEqCurve::SetColorCurrLine(const QColor& color) {
    if (color == m_style.colorCurrLine) return;
    m_style.colorCurrLine = color;
    update();
}

void NvEqCurve::paintEvent(QPaintEvent*) {
    const NvEQ* eq = Owner();
    // A parent that is not an NvEQ leaves the widget blank.
    if (!eq) return;
    const EqBandModel& model = eq->Model();
    std::span<const double> current;
    // With no valid current band the span stays empty, and the painter then skips the shaded
    // response.
    if (model.CurrentBand() >= 0 && model.CurrentBand() < model.BandCount()) {
        current = model.Band(model.CurrentBand()).response;
    }
    QPainter painter(this);
    NvEqCurvePainter::Paint(painter, rect(), eq->Settings(), eq->Layout(), model.Total(), current,
                            model.Table().PointCount(), m_style);
}

}  // namespace ui
