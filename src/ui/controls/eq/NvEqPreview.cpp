/*
 * Shows a comparison curve over the NvEQ. SetCurve stores dB values and shows the widget only
 * while the curve is non-empty. paintEvent hands the curve to NvEqCurvePainter with the preview
 * colour, and an event filter keeps the widget sized to the NvEQ.
 */
#include "ui/controls/eq/NvEqPreview.h"

#include <QEvent>
#include <QPainter>

#include "ui/controls/eq/NvEQ.h"
#include "ui/controls/eq/NvEqCurvePainter.h"

namespace ui {

NvEqPreview::NvEqPreview(NvEQ* eq) : QWidget(eq), m_eq(eq) {
    setObjectName(QStringLiteral("eq_preview"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(eq->rect());
    eq->installEventFilter(this);
    hide();
}

bool NvEqPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_eq && event->type() == QEvent::Resize) setGeometry(m_eq->rect());
    return QWidget::eventFilter(watched, event);
}

void NvEqPreview::SetCurve(std::vector<double> db) {
    m_curve = std::move(db);
    // An empty curve hides the widget, so it paints nothing.
    setVisible(!m_curve.empty());
    update();
}

void NvEqPreview::SetColor(const QColor& color) {
    m_color = color;
    update();
}

void NvEqPreview::paintEvent(QPaintEvent*) {
    if (!m_eq || m_curve.empty() || m_eq->Layout().IsEmpty()) return;
    QPainter p(this);
    NvEqCurvePainter::Style style;
    style.colorLine = m_color;
    // The empty span means no current-band shading, and the point count is the curve's own length.
    NvEqCurvePainter::Paint(p, rect(), m_eq->Settings(), m_eq->Layout(), m_curve, {}, int(m_curve.size()),
                            style);
}

}  // namespace ui
