#pragma once
// A round draggable handle ("moveThumb"). Its position is kept as fractions of the parent's size
// (xFloat, yFloat) and re-applied whenever the parent is resized. A drag does not move the handle: it
// reports every proposed position through EventThumbMoving and the owner (NvEQ) moves it. The "id"
// dynamic property names the band the handle belongs to. UI thread only.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "ui/controls/ControlEvents.h"

namespace ui {

class SMoveThumb : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "moveThumb")
    // Left edge as a fraction of the parent's width.
    Q_PROPERTY(float xFloat READ XFloat WRITE SetXFloat)
    // Top edge as a fraction of the parent's height.
    Q_PROPERTY(float yFloat READ YFloat WRITE SetYFloat)
    // Non-zero: a drag may change the horizontal position.
    Q_PROPERTY(int canXMove READ CanXMove WRITE SetCanXMove)
    // Non-zero: a drag may change the vertical position.
    Q_PROPERTY(int canYMove READ CanYMove WRITE SetCanYMove)
    // Stored only.
    Q_PROPERTY(int canOutsize READ CanOutsize WRITE SetCanOutsize)
    // Colour of the handle's centre; the rim is lighter.
    Q_PROPERTY(QColor centerColor READ CenterColor WRITE SetCenterColor)

  public:
    static constexpr ControlEventInfo kEventThumbMoving{29100, "on_thumb_moving"};
    static constexpr int kDefaultSize = 14;

    explicit SMoveThumb(QWidget* parent = nullptr);

    float XFloat() const { return m_xFloat; }
    void SetXFloat(float value);
    float YFloat() const { return m_yFloat; }
    void SetYFloat(float value);
    int CanXMove() const { return m_canXMove; }
    void SetCanXMove(int value) { m_canXMove = value; }
    int CanYMove() const { return m_canYMove; }
    void SetCanYMove(int value) { m_canYMove = value; }
    int CanOutsize() const { return m_canOutsize; }
    void SetCanOutsize(int value) { m_canOutsize = value; }
    QColor CenterColor() const { return m_centerColor; }
    void SetCenterColor(const QColor& color);

    bool IsDragging() const { return m_dragging; }

    // Places the handle from xFloat/yFloat inside its parent (left = trunc(width · xFloat + 0.5)).
    void LayoutInParent();
    // Moves the handle so that its top-left corner is `topLeft` (parent coordinates) and stores the
    // matching xFloat/yFloat.
    void MoveAndStoreFloat(const QPoint& topLeft);

  Q_SIGNALS:
    // On every mouse move while dragged; positions are top-left corners in parent coordinates.
    void EventThumbMoving(int id, int proposedLeft, int proposedTop, int currentLeft, int currentTop);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void WatchParent();

    float m_xFloat = 0.0f;
    float m_yFloat = 0.0f;
    int m_canXMove = 1;
    int m_canYMove = 1;
    int m_canOutsize = 0;
    QColor m_centerColor{200, 200, 200, 0};
    // The handle's drawing, kept while its size, scale and colour stay (handles move on every
    // equaliser change and would otherwise redraw their gradient each time).
    QImage m_look;
    QColor m_lookColor;
    bool m_dragging = false;
    QPoint m_grabOffset;  // mouse position minus the handle's top-left corner at button-down
    QWidget* m_watchedParent = nullptr;
};

}  // namespace ui
