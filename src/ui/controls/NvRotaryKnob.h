#pragma once
// NvRotaryKnob ("nvrotaryknob"): a round slider bar. A coloured arc grows clockwise from the lower
// left end of a gap of "includedAngle" degrees centred on straight down, and a pointer image turns
// with the value. The user drags, wheels or uses the keys; every such change raises EventSliderPos.
//
// Angles: 0° points right, angles grow clockwise. π is taken as 3.14 in every conversion between
// radians and degrees, as the knobs of the card's panel always did, so a given pointer position
// maps to the same value everywhere.
//
// The value is measured from the range's minimum: sweep 0 is min and the full scale is max.
// UI-thread only.

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

#include "ui/controls/SSliderBar.h"

namespace ui {

class NvRotaryKnob : public SSliderBar {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvrotaryknob")
    Q_PROPERTY(double includedAngle READ includedAngle WRITE setIncludedAngle)
    Q_PROPERTY(QColor colorCircle READ colorCircle WRITE setColorCircle)
    Q_PROPERTY(int fgRadius READ fgRadius WRITE setFgRadius)
    Q_PROPERTY(int fgPaintArc READ fgPaintArc WRITE setFgPaintArc)
    Q_PROPERTY(QString skin READ skin WRITE setSkin)
    Q_PROPERTY(QString dotSkin READ dotSkin WRITE setDotSkin)
    Q_PROPERTY(int dotRadius READ dotRadius WRITE setDotRadius)
    Q_PROPERTY(QString slashSkin READ slashSkin WRITE setSlashSkin)
    Q_PROPERTY(QString pointerSize READ pointerSize WRITE setPointerSize)
    Q_PROPERTY(QString poniterOffset READ poniterOffset WRITE setPoniterOffset)
    Q_PROPERTY(QString pointertype READ pointertype WRITE setPointertype)

  public:
    explicit NvRotaryKnob(QWidget* parent = nullptr);

    double includedAngle() const { return m_includedAngle; }
    // Accepts 0 ≤ degrees < 360; anything else is logged and ignored.
    void setIncludedAngle(double degrees);
    QColor colorCircle() const { return m_colorCircle; }
    void setColorCircle(const QColor& color);
    int fgRadius() const { return m_fgRadius; }
    void setFgRadius(int radius);
    int fgPaintArc() const { return m_fgPaintArc; }
    void setFgPaintArc(int on);
    QString skin() const { return m_skin; }
    void setSkin(const QString& skin);
    QString dotSkin() const { return m_dotSkin; }
    void setDotSkin(const QString& skin);
    int dotRadius() const { return m_dotRadius; }
    void setDotRadius(int radius);
    QString slashSkin() const { return m_slashSkin; }
    void setSlashSkin(const QString& image);
    // "%d,%d": width and height used instead of the pointer image's own size (when both non-zero).
    QString pointerSize() const;
    void setPointerSize(const QString& text);
    // "%d,%d": offset of the pointer image's rectangle (the attribute keeps its historic spelling).
    QString poniterOffset() const;
    void setPoniterOffset(const QString& text);
    QString pointertype() const { return m_pointerType; }
    // Property form of SetPointerType (a bad text is logged and ignored).
    void setPointertype(const QString& type);
    // Accepts "pterDot" or "pterSlash"; returns false and keeps the old value for any other text.
    bool SetPointerType(const QString& type);

    // Geometry as the size handler computes it (for the painter and for tests).
    QPoint Centre() const { return m_centre; }
    double ValuePerDegree() const { return m_valuePerDegree; }
    double StartAngle() const { return m_startAngle; }
    double Sweep() const { return m_sweep; }
    QPoint DotPos() const { return m_dot; }
    bool MaxGuard() const { return m_maxGuard; }
    bool MinGuard() const { return m_minGuard; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void sliderChange(SliderChange change) override;

  private:
    // The square around the centre that a change of value or pointer position can touch: the
    // ring, the dot and the pointer. Repainting only this keeps a turn of one knob from repainting
    // its neighbours, whose boxes overlap its corners.
    QRect DialRect() const;
    int DialReach() const;
    // What the dial is drawn with changed: its reach is worked out again, the whole knob repainted.
    void DialLookChanged();
    void UpdateGeometry();
    // Runs the size handler when the size changed without a resize event (a hidden widget).
    void EnsureGeometry();
    double SweepForValue() const;
    QPoint ScaleEnd(bool atStart) const;
    // Maps a point to sweep, dot and value (value clamped to the range).
    void MapPoint(const QPoint& pt);

    double m_includedAngle = 30;
    QColor m_colorCircle{0, 246, 255, 255};
    int m_fgRadius = 0;
    int m_fgPaintArc = 1;
    QString m_skin;
    QString m_dotSkin;
    int m_dotRadius = 20;
    QString m_slashSkin;
    QSize m_pointerSize{0, 0};
    QPoint m_pointerOffset;
    QString m_pointerType;

    QSize m_geometrySize;
    QPoint m_centre;
    double m_valuePerDegree = 0;
    double m_startAngle = 105;
    double m_sweep = 0;
    QPoint m_dot;
    QPoint m_pressPoint;
    mutable int m_dialReach = -1;  // DialReach(), worked out at the first use after DialLookChanged
    bool m_dragging = false;
    bool m_hover = false;
    bool m_maxGuard = false;
    bool m_minGuard = false;
};

}  // namespace ui
