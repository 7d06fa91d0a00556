#pragma once
// The equaliser's response curve ("nveqcurve"), a child of NvEQ: the total curve and the shaded
// response of the current band, read from the owning NvEQ's band model at paint time. Lets the mouse
// through. UI thread only.

#include <QColor>
#include <QWidget>

#include "ui/controls/eq/NvEqCurvePainter.h"

namespace ui {

class NvEQ;

class NvEqCurve : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nveqcurve")
    // Outline width of the current band's shaded response.
    Q_PROPERTY(int lineWidth READ LineWidth WRITE SetLineWidth)
    // Colour of the total curve (drawn opaque whatever its alpha).
    Q_PROPERTY(QColor colorLine READ ColorLine WRITE SetColorLine)
    // Fill and outline colour of the current band's response.
    Q_PROPERTY(QColor colorCurrLine READ ColorCurrLine WRITE SetColorCurrLine)

  public:
    explicit NvEqCurve(QWidget* parent = nullptr);

    NvEQ* Owner() const;

    int LineWidth() const { return m_style.lineWidth; }
    void SetLineWidth(int width);
    QColor ColorLine() const { return m_style.colorLine; }
    void SetColorLine(const QColor& color);
    QColor ColorCurrLine() const { return m_style.colorCurrLine; }
    void SetColorCurrLine(const QColor& color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    NvEqCurvePainter::Style m_style;
};

}  // namespace ui
