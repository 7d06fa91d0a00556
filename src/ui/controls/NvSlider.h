#pragma once
// NvSlider ("nvslider"): a slider bar that jumps to a clicked point, drags relative to the point where
// the drag started, and shows its value in the shared value tip (SSimpleToolTip) while the thumb is
// hovered or dragged. Vertical sliders grow upward. Every user change raises EventSliderPos.
// UI-thread only.

#include <QPoint>
#include <QRect>

#include "ui/controls/SSliderBar.h"

namespace ui {

class NvSlider : public SSliderBar {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "nvslider")
    // "thumbInRail-x" is also accepted as a dynamic property of that exact name (the hyphen is not
    // valid in a property identifier).
    Q_PROPERTY(int thumbInRailX READ thumbInRailX WRITE setThumbInRailX)
    Q_PROPERTY(int SelectPosDeflate READ SelectPosDeflate WRITE setSelectPosDeflate)
    Q_PROPERTY(int delta READ delta WRITE setDelta)
    Q_PROPERTY(int bDawThumb READ bDawThumb WRITE setBDawThumb)

  public:
    // The parts of the slider under a point.
    enum Part { kPartNone = -1, kPartRail = 0, kPartPos = 1, kPartThumb = 2 };

    explicit NvSlider(QWidget* parent = nullptr);
    ~NvSlider() override;

    int thumbInRailX() const { return m_thumbInRailX; }
    void setThumbInRailX(int pixels);
    int SelectPosDeflate() const { return m_selectPosDeflate; }
    void setSelectPosDeflate(int pixels);
    int delta() const { return m_delta; }
    void setDelta(int delta) { m_delta = delta; }
    int bDawThumb() const { return m_drawThumb; }
    void setBDawThumb(int on) { m_drawThumb = on; }

    // The rectangles of the rail, the filled part and the thumb for the current size and value.
    QRect RailRect() const;
    virtual QRect PosRect() const;
    QRect ThumbRect() const;
    Part HitTest(const QPoint& pt) const;
    // Text of the value tip: "%d" of delta + value.
    QString TipText() const;

    QSize sizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Shows the value tip beside the thumb (when "showPercent" is on).
    void ShowValueTip();
    void HideValueTip();
    // Whether the filled part is drawn: NvSlider draws it unless the value is at the minimum.
    virtual bool ShowsPos() const { return value() != minimum(); }
    // The filled part between two positions along the axis (vertical: a lower and an upper y).
    QRect FilledBetween(int fromValue, int toValue) const;

  private:
    struct Metrics {
        int across;      // width across the axis shared by all parts
        int railAcross;  // the background's width across the axis
        int thumbLength;
    };
    Metrics ComputeMetrics() const;
    int AxisPosFor(int value) const;  // centre of the thumb along the axis
    int ValueForSpan(int pixels) const;
    void SetPartUnderMouse(Part part);

    int m_thumbInRailX = 0;
    int m_selectPosDeflate = 0;
    int m_delta = 0;
    int m_drawThumb = 1;

    bool m_dragging = false;
    QPoint m_dragStart;
    int m_dragStartValue = 0;
    Part m_hoverPart = kPartNone;
    bool m_keyboardFocus = false;
    bool m_tipAcquired = false;
};

}  // namespace ui
