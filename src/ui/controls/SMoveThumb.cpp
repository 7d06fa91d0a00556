/*
 * Keeps a small handle placed at fractions of its parent's size and reports drags without moving
 * itself. The fractions are re-applied by LayoutInParent whenever a setter changes them or the
 * watched parent is resized. WatchParent moves the event filter whenever the parent changes. A
 * drag records the grab offset on press and emits each proposed position on move. Painting reuses
 * a cached image when the device transform maps it pixel to pixel.
 */
#include "ui/controls/SMoveThumb.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/controls/ControlUtil.h"
#include "ui/controls/SMoveThumbPainter.h"

namespace ui {

SMoveThumb::SMoveThumb(QWidget* parent) : QWidget(parent) {
    resize(kDefaultSize, kDefaultSize);
    setCursor(Qt::SizeAllCursor);
    // Installs the resize filter on the initial parent; later parents are picked up through
    // ParentChange in event().
    WatchParent();
}

void SMoveThumb::SetXFloat(float value) {
    if (value == m_xFloat) return;
    m_xFloat = value;
    LayoutInParent();
}

void SMoveThumb::SetYFloat(float value) {
    if (value == m_yFloat) return;
    m_yFloat = value;
    LayoutInParent();
}

void SMoveThumb::SetCenterColor(const QColor& color) {
    if (color == m_centerColor) return;
    m_centerColor = color;
    update();
}

void SMoveThumb::LayoutInParent() {
    const QWidget* p = parentWidget();
    if (!p) return;
    // Adding 0.5 before trunc rounds halves up for positive positions: width 250 and xFloat 0.25
    // give trunc(62.5 + 0.5) = 63.
    move(static_cast<int>(std::trunc(p->width() * m_xFloat + 0.5)),
         static_cast<int>(std::trunc(p->height() * m_yFloat + 0.5)));
}

void SMoveThumb::MoveAndStoreFloat(const QPoint& topLeft) {
    move(topLeft);
    const QWidget* p = parentWidget();
    // The handle has already moved at this point; without a sized parent the old fractions are
    // kept. Otherwise 63 in a width of 250 stores 0.252, and LayoutInParent turns it back into
    // trunc(63.0 + 0.5) = 63.
    if (!p || p->width() <= 0 || p->height() <= 0) return;
    m_xFloat = static_cast<float>(static_cast<double>(topLeft.x()) / p->width());
    m_yFloat = static_cast<float>(static_cast<double>(topLeft.y()) / p->height());
}

bool SMoveThumb::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) WatchParent();
    return QWidget::event(event);
}

bool SMoveThumb::eventFilter(QObject* watched, QEvent* event) {
    // Runs before the parent's own resize handler, so an owner that places its handles there wins.
    if (watched == m_watchedParent && event->type() == QEvent::Resize) LayoutInParent();
    return false;
}

void SMoveThumb::WatchParent() {
    // When the parent has not changed, this returns early so the filter is not installed twice.
    if (m_watchedParent == parentWidget()) return;
    if (m_watchedParent) m_watchedParent->removeEventFilter(this);
    m_watchedParent = parentWidget();
    if (m_watchedParent) m_watchedParent->installEventFilter(this);
}

void SMoveThumb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QTransform t = painter.deviceTransform();
    const qreal scale = t.m11();
    // The cache may only be used when the transform is a pure translation and scale, with equal
    // positive x and y scales and whole-pixel offsets. Any other transform would resample the
    // bitmap, so that case paints the ellipse directly.
    const bool aligned = t.type() <= QTransform::TxScale && scale > 0 && qFuzzyCompare(scale, t.m22()) &&
                         std::abs(t.dx() - std::round(t.dx())) < 1e-6 &&
                         std::abs(t.dy() - std::round(t.dy())) < 1e-6;
    if (!aligned) {
        SMoveThumbPainter::Paint(painter, QRectF(rect()), m_centerColor);
        return;
    }
    // The image holds device pixels, so a 14 × 14 handle at scale 1.5 is drawn into 21 × 21
    // pixels. The device pixel ratio set below maps it back to 14 × 14 logical units.
    const QSize device = size() * scale;
    // Rebuilds only when size, scale or colour differ from the cached drawing; on the first paint
    // the empty image always differs.
    if (m_look.size() != device || m_look.devicePixelRatio() != scale || m_lookColor != m_centerColor) {
        m_look = QImage(device, QImage::Format_ARGB32_Premultiplied);
        m_look.setDevicePixelRatio(scale);
        m_look.fill(Qt::transparent);
        QPainter p(&m_look);
        SMoveThumbPainter::Paint(p, QRectF(rect()), m_centerColor);
        m_lookColor = m_centerColor;
    }
    painter.drawImage(QPoint(0, 0), m_look);
}

void SMoveThumb::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Qt grabs the mouse for the pressed widget until release, which is the capture we need.
    m_dragging = true;
    m_grabOffset = event->position().toPoint();
    event->accept();
}

void SMoveThumb::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return QWidget::mouseMoveEvent(event);
    const QPoint mouse = mapToParent(event->position().toPoint());
    // A locked axis proposes the current coordinate. With a grab offset of (5, 4) and the mouse at
    // (100, 50) in the parent, both axes free, the proposal is (95, 46).
    const int proposedLeft = m_canXMove ? mouse.x() - m_grabOffset.x() : x();
    const int proposedTop = m_canYMove ? mouse.y() - m_grabOffset.y() : y();
    Q_EMIT EventThumbMoving(ui::ControlId(this, 0), proposedLeft, proposedTop, x(), y());
    event->accept();
}

void SMoveThumb::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Only the left button ends a drag; other buttons go to the base class and leave m_dragging
    // set.
    m_dragging = false;
    event->accept();
}

}  // namespace ui
