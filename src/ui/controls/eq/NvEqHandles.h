#pragma once
// Drag handles over an NvEQ: one round handle per band, centred on the band's point, moved
// vertically only (the band's frequency stays), with the band's gain shown beside the handle while
// it is dragged or stepped. The keyboard works on the focused handle: Left/Right choose the band,
// Up/Down step 0.5 dB (with Shift 0.1 dB), PageUp/PageDown 3 dB.
//
// The handles do not change the band themselves: they ask for a gain (GainRequested) and the owner
// changes whatever the band shows (a parameter, and through it the band), so the handle follows
// the model like every other view. A drag is framed by DragStarted and DragFinished.
//
// A child of the NvEQ it serves, covering it whole and following its size; paints above the grid
// and the curve, which it leaves to their own painters. UI thread only.

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ui {

class NvEQ;

class NvEqHandles : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRadius = 6;  // of a handle, in pixels
    static constexpr int kGrabSlack = 4;
    static constexpr double kStepDb = 0.5;
    static constexpr double kFineStepDb = 0.1;
    static constexpr double kPageStepDb = 3.0;

    explicit NvEqHandles(NvEQ* eq);

    // Centre of band `band`'s handle in this widget's coordinates (the NvEQ's).
    QPoint HandleCentre(int band) const;
    int FocusedBand() const { return m_focus; }
    void SetFocusedBand(int band);
    // The band being dragged, -1 when none.
    int DraggedBand() const { return m_drag; }
    // True while the value label is shown.
    bool ShowsValue() const { return m_drag >= 0 || m_valueTimer.isActive(); }

  Q_SIGNALS:
    void DragStarted(int band);
    void GainRequested(int band, double gainDb);
    void DragFinished(int band);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int BandCount() const;
    double Gain(int band) const;
    int BandAt(const QPoint& pos) const;
    double GainAtY(double y) const;
    void Step(double db);
    void EndDrag();

    QPointer<NvEQ> m_eq;
    int m_drag = -1;
    int m_focus = 0;
    double m_grabDy = 0.0;  // pointer y minus handle centre y at the press
    QTimer m_valueTimer;    // keeps the label up for a moment after a key step
};

}  // namespace ui
