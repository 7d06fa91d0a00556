#pragma once
// The equaliser's scale ("nveqgrid"), a child of NvEQ: dB and frequency lines with labels, drawn in
// the widget's text colour (palette WindowText, QSS "color") and font. Lets the mouse through to the
// handles and the NvEQ beneath. UI thread only.

#include <QByteArray>
#include <QImage>
#include <QWidget>

namespace ui {

class NvEQ;

class NvEqGrid : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nveqgrid")

  public:
    static constexpr int kLabelPixelSize = 10;

    explicit NvEqGrid(QWidget* parent = nullptr);

    // The NvEQ this grid belongs to (its parent), or nullptr.
    NvEQ* Owner() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The scale is drawn once into an image and copied from there while nothing it shows changes
    // (the curve above it repaints far more often).
    QImage m_cache;
    QByteArray m_cacheKey;
};

}  // namespace ui
