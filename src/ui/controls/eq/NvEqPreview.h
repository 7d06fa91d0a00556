#pragma once
// A second curve over an NvEQ: a response to compare with the editor's own curve before it is
// taken (the card's curve for an imported equaliser file). The values are in dB at the NvEQ's own
// frequency points and are drawn by the editor's curve painter in the preview colour. A child of
// the NvEQ covering it whole, transparent to the mouse. UI thread only.

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace ui {

class NvEQ;

class NvEqPreview : public QWidget {
    Q_OBJECT
  public:
    explicit NvEqPreview(NvEQ* eq);

    // One value per point of the NvEQ's frequency table; an empty curve hides the preview.
    void SetCurve(std::vector<double> db);
    const std::vector<double>& Curve() const { return m_curve; }
    void SetColor(const QColor& color);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<NvEQ> m_eq;
    std::vector<double> m_curve;
    QColor m_color{0xff, 0x9f, 0x1c};
};

}  // namespace ui
