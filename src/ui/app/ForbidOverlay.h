#pragma once
// A blocking overlay laid over an area of the main window: while visible it swallows mouse and
// wheel input to the controls below and dims them. It may cover several rectangles of its parent
// (its own shape is their union). Which overlay shows when belongs to the effects page.
// UI thread only.

#include <QString>
#include <QVector>
#include <QWidget>

namespace k9 {

class CForbidOverlay : public QWidget {
    Q_OBJECT
  public:
    // `areas` are in the parent's coordinates.
    CForbidOverlay(const QString& name, const QVector<QRect>& areas, QWidget* parent);

    // Dim strength 0…255 (the device overlay darkens more than the per-area ones).
    void SetDim(int alpha);

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QVector<QRect> m_areas;  // in own coordinates
    int m_dim = 120;
};

}  // namespace k9
