#pragma once
// NvProgressEX ("nvprogressex"): a level meter drawn in three skin layers — bottom over the whole
// control, middle over the part beyond the level (the unlit part), top over the whole control — whose
// level falls back by at most "DeclineSpeed" percent of max per repaint, while a rise shows at once.
// A value of 0 is shown at once. The fall-off lowers the control's value itself while painting
// (without valueChanged). A meter whose layers are opaque paints only itself when its level changes.
// UI thread only.

#include "ui/controls/SProgress.h"

namespace ui {

class NvProgressEX : public SProgress {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvprogressex")
    Q_PROPERTY(QString SkinPosBottom READ SkinPosBottom WRITE SetSkinPosBottom)
    Q_PROPERTY(QString SkinPosMid READ SkinPosMid WRITE SetSkinPosMid)
    Q_PROPERTY(QString SkinPosTop READ SkinPosTop WRITE SetSkinPosTop)
    // Fall-off per repaint in percent of max; 0 (or less) shows every change at once.
    Q_PROPERTY(int DeclineSpeed READ DeclineSpeed WRITE SetDeclineSpeed)

  public:
    explicit NvProgressEX(QWidget* parent = nullptr);

    QString SkinPosBottom() const { return m_layers.bottom; }
    void SetSkinPosBottom(const QString& skin);
    QString SkinPosMid() const { return m_layers.mid; }
    void SetSkinPosMid(const QString& skin);
    QString SkinPosTop() const { return m_layers.top; }
    void SetSkinPosTop(const QString& skin);
    int DeclineSpeed() const { return m_declineSpeed; }
    void SetDeclineSpeed(int percent) { m_declineSpeed = percent; }

    // The value drawn at the last repaint.
    int DisplayedValue() const { return m_displayed; }
    // Fall-off per repaint: DeclineSpeed · max div 100.
    int Step() const;

    // The value a meter shows when `value` is set and `displayed` was shown last: at most `step` below
    // `displayed`. `fallFromZero` false shows a value of 0 at once; a step ≤ 0 shows every value at once.
    static int FallOff(int value, int displayed, int step, bool fallFromZero);

  protected:
    void Paint(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    // Whether a value of 0 falls off like any other (NvProgressEX1) or shows at once.
    virtual bool FallsFromZero() const { return false; }

  private:
    // A meter whose layers cover it opaquely is marked as painting every pixel itself, so a level
    // change repaints only its own rectangle and not the window's background beneath it.
    void UpdateOpaque();

    MeterPainter::Layers m_layers;
    qreal m_opaqueScale = 0;  // the pixel ratio UpdateOpaque last looked at
    int m_declineSpeed = 4;
    int m_displayed = 0;
};

}  // namespace ui
