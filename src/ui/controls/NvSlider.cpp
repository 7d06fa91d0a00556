/*
 * Implements a skinned linear slider. ComputeMetrics reads the thumb and rail sizes from their
 * skins (12 and 4 pixels when a skin is missing), and RailRect, AxisPosFor, ThumbRect and
 * FilledBetween build every rectangle from them, for painting and hit-testing alike. A press on
 * the thumb starts a drag relative to its value; a press elsewhere first jumps the value to the
 * point. A value tip uses the shared SSimpleToolTip, which the slider acquires on first use and
 * releases when destroyed.
 */
#include "ui/controls/NvSlider.h"

#include <QDynamicPropertyChangeEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/controls/SSimpleToolTip.h"
#include "ui/controls/Skin.h"

namespace ui {

namespace {

constexpr int kDefaultThumb = 12;
constexpr int kDefaultRail = 4;
constexpr int kTipCharWidth = 6;

SkinState StateOf(bool enabled) { return enabled ? SkinState::Normal : SkinState::Disabled; }

}  // namespace

NvSlider::NvSlider(QWidget* parent) : SSliderBar(parent) { setMouseTracking(true); }

NvSlider::~NvSlider() {
    // Only a slider that acquired the tip hides and releases it.
    if (m_tipAcquired) {
        if (SSimpleToolTip* tip = SSimpleToolTip::Instance()) tip->HideTip();
        SSimpleToolTip::Release();
    }
}

void NvSlider::setThumbInRailX(int pixels) {
    if (m_thumbInRailX == pixels) return;
    m_thumbInRailX = pixels;
    update();
}

void NvSlider::setSelectPosDeflate(int pixels) {
    if (m_selectPosDeflate == pixels) return;
    m_selectPosDeflate = pixels;
    update();
}

bool NvSlider::event(QEvent* event) {
    if (event->type() == QEvent::DynamicPropertyChange) {
        const auto* change = static_cast<QDynamicPropertyChangeEvent*>(event);
        if (change->propertyName() == "thumbInRail-x") {
            bool ok = false;
            const QVariant v = property("thumbInRail-x");
            // Text is read with base 0, so "0x10" is read as hex; text that is not a number is
            // ignored.
            const int pixels = v.typeId() == QMetaType::QString ? v.toString().toInt(&ok, 0) : v.toInt(&ok);
            if (ok) setThumbInRailX(pixels);
        }
    }
    return SSliderBar::event(event);
}

NvSlider::Metrics NvSlider::ComputeMetrics() const {
    const Skin* thumb = Skin::Find(thumbSkin());
    const Skin* bkgnd = Skin::Find(bkgndSkin());
    const bool v = vertical();
    const QSize ts = thumb ? thumb->Size() : QSize(kDefaultThumb, kDefaultThumb);
    const int thumbAcross = v ? ts.width() : ts.height();
    const int railAcross = bkgnd ? (v ? bkgnd->Size().width() : bkgnd->Size().height()) : kDefaultRail;
    // Horizontal, thumb 12×16, rail skin 4 high: across 16, rail 4, thumb length 12.
    return Metrics{std::max(thumbAcross, railAcross), railAcross, v ? ts.height() : ts.width()};
}

QRect NvSlider::RailRect() const {
    const Metrics m = ComputeMetrics();
    // Without thumbInRail the rail is inset by half a thumb at each end, so the thumb's centre can
    // reach both ends without overhanging.
    const int inset = thumbInRail() ? 0 : m.thumbLength / 2;
    if (vertical()) {
        return QRect((width() - m.railAcross) / 2, inset, m.railAcross, height() - 2 * inset);
    }
    return QRect(inset, (height() - m.railAcross) / 2, width() - 2 * inset, m.railAcross);
}

int NvSlider::AxisPosFor(int v) const {
    const QRect rail = RailRect();
    const Metrics m = ComputeMetrics();
    const int span = maximum() - minimum();
    const int travel = vertical() ? rail.height() : rail.width();
    // With the thumb in the rail its centre travels the rail minus one thumb length, starting half
    // a thumb in.
    const int usable = thumbInRail() ? travel - m.thumbLength : travel;
    // Rail 148 wide, range 0..100, value 50: offset 74. long long keeps the product from
    // overflowing.
    const int offset = span == 0 ? 0 : int((long long)(v - minimum()) * usable / span);
    const int base = thumbInRail() ? m.thumbLength / 2 : 0;
    // Vertical sliders run from min at the bottom upward.
    if (vertical()) return rail.y() + rail.height() - base - offset;
    return rail.x() + base + offset;
}

QRect NvSlider::ThumbRect() const {
    const Metrics m = ComputeMetrics();
    const int centre = AxisPosFor(value());
    if (vertical())
        return QRect((width() - m.across) / 2, centre - m.thumbLength / 2, m.across, m.thumbLength);
    return QRect(centre - m.thumbLength / 2, (height() - m.across) / 2, m.thumbLength, m.across);
}

QRect NvSlider::FilledBetween(int fromValue, int toValue) const {
    const Metrics m = ComputeMetrics();
    const QRect rail = RailRect();
    const int a = AxisPosFor(fromValue), b = AxisPosFor(toValue);
    if (vertical()) {
        // The lower end reaches "thumbInRail-x" pixels further down (under a thumb sitting in the rail).
        QRect r(rail.x(), std::min(a, b), rail.width(), std::abs(a - b) + m_thumbInRailX);
        // The deflate narrows the vertical fill from both sides.
        return r.adjusted(m_selectPosDeflate, 0, -m_selectPosDeflate, 0);
    }
    // A positive deflate sets the horizontal inset; otherwise it is half the difference between
    // thumb and rail thickness, so the fill is as thick as the rail: 16 and 4 give 6.
    const int inset = m_selectPosDeflate > 0 ? m_selectPosDeflate : (m.across - m.railAcross) / 2;
    const int across = (height() - m.across) / 2;
    return QRect(std::min(a, b), across, std::abs(a - b), m.across).adjusted(0, inset, 0, -inset);
}

QRect NvSlider::PosRect() const { return FilledBetween(minimum(), value()); }

NvSlider::Part NvSlider::HitTest(const QPoint& pt) const {
    // Tested in this order, so the thumb wins where it overlaps the fill and the rail.
    if (ThumbRect().contains(pt)) return kPartThumb;
    if (PosRect().contains(pt)) return kPartPos;
    if (RailRect().contains(pt)) return kPartRail;
    return kPartNone;
}

// The tip shows the value shifted by m_delta.
QString NvSlider::TipText() const { return QString::number(m_delta + value()); }

QSize NvSlider::sizeHint() const {
    const Metrics m = ComputeMetrics();
    return vertical() ? QSize(m.across, 92) : QSize(160, m.across);
}

int NvSlider::ValueForSpan(int pixels) const {
    const QRect rail = RailRect();
    const int length = vertical() ? rail.height() : rail.width();
    // A collapsed rail maps every span to 0.
    if (length <= 0) return 0;
    // Rail 148, range 0..100, 74 px: 74 · 101 / 148 = 50.
    return int((long long)pixels * (maximum() - minimum() + 1) / length);
}

void NvSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (const Skin* bk = Skin::Find(bkgndSkin())) bk->Draw(p, RailRect(), StateOf(isEnabled()));
    if (ShowsPos()) {
        if (const Skin* pos = Skin::Find(posSkin())) pos->Draw(p, PosRect(), StateOf(isEnabled()));
    }
    if (const Skin* thumb = Skin::Find(thumbSkin())) {
        // Focus without hover shows the thumb pushed.
        const SkinState s = !isEnabled()                ? SkinState::Disabled
                            : m_dragging                ? SkinState::Pushed
                            : m_hoverPart == kPartThumb ? SkinState::Hover
                            : hasFocus()                ? SkinState::Pushed
                                                        : SkinState::Normal;
        thumb->Draw(p, ThumbRect(), s);
    }
    if (hasFocus() && m_keyboardFocus) {
        // Focus frame only for keyboard navigation; a click already shows the pushed thumb.
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

void NvSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return SSliderBar::mousePressEvent(event);
    const QPoint pt = event->position().toPoint();
    // A press on the thumb keeps the value; moves are then measured from here.
    if (HitTest(pt) == kPartThumb) {
        m_dragStartValue = value();
        m_dragStart = pt;
        m_dragging = true;
        update();
        return;
    }
    const QRect rail = RailRect();
    // Measured from the rail's start, from the bottom for a vertical slider.
    const int pixels = vertical() ? rail.y() + rail.height() - pt.y() : pt.x() - rail.x();
    setValue(minimum() + ValueForSpan(pixels));
    update();
    m_dragStart = pt;
    m_dragStartValue = value();
    m_dragging = true;
    FireSliderPos();
}

void NvSlider::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    if (m_dragging) {
        const int offset = vertical() ? m_dragStart.y() - pt.y() : pt.x() - m_dragStart.x();
        // The offset from the press point is turned into a value change on top of the value at the
        // press, clamped to the range.
        const int next = std::clamp(m_dragStartValue + ValueForSpan(offset), minimum(), maximum());
        // Events, repaint and tip follow only a real change of value.
        if (next != value()) {
            setValue(next);
            update();
            FireSliderPos();
            ShowValueTip();
        }
        return;
    }
    // Mouse tracking, turned on in the constructor, brings moves without a button here for hover.
    SetPartUnderMouse(HitTest(pt));
}

void NvSlider::SetPartUnderMouse(Part part) {
    const bool wasThumb = m_hoverPart == kPartThumb;
    m_hoverPart = part;
    const bool isThumb = part == kPartThumb;
    // Only entering or leaving the thumb repaints it and shows or hides the tip.
    if (wasThumb == isThumb) return;
    update(ThumbRect());
    if (isThumb) {
        ShowValueTip();
    } else {
        HideValueTip();
    }
}

void NvSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return SSliderBar::mouseReleaseEvent(event);
    if (m_dragging) {
        m_dragging = false;
        update();
        HideValueTip();
    }
    // After a release the part under the pointer is taken again, since it may have left the thumb
    // while dragging.
    SetPartUnderMouse(HitTest(event->position().toPoint()));
}

void NvSlider::leaveEvent(QEvent* event) {
    if (!m_dragging && m_hoverPart == kPartThumb) update(ThumbRect());
    // During a drag the hover part stays as it was.
    if (!m_dragging) m_hoverPart = kPartNone;
    HideValueTip();
    SSliderBar::leaveEvent(event);
}

void NvSlider::wheelEvent(QWheelEvent* event) {
    const QPoint d = event->angleDelta();
    if (HandleSliderWheel(d.y() != 0 ? d.y() : d.x())) {
        event->accept();
    } else {
        event->ignore();
    }
}

void NvSlider::keyPressEvent(QKeyEvent* event) {
    if (!HandleSliderKey(event->key())) SSliderBar::keyPressEvent(event);
}

void NvSlider::focusInEvent(QFocusEvent* event) {
    // The focus frame is shown only for Tab and Backtab navigation.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    SSliderBar::focusInEvent(event);
    update();
}

void NvSlider::focusOutEvent(QFocusEvent* event) {
    m_keyboardFocus = false;
    SSliderBar::focusOutEvent(event);
    update();
}

void NvSlider::ShowValueTip() {
    if (!showPercent()) return;
    if (!m_tipAcquired) {
        // Acquired once per slider; the destructor releases it.
        SSimpleToolTip::Acquire();
        m_tipAcquired = true;
    }
    const QString text = TipText();
    const QRect thumb = ThumbRect();
    const int textWidth = kTipCharWidth * int(text.size());
    // Text width is estimated at 6 px a character ("50" is 12). Vertical: the tip goes left of the
    // thumb, near its middle; horizontal: centred 10 px below it.
    const QPoint local =
        vertical() ? QPoint(thumb.left() - textWidth - 15, thumb.top() + thumb.height() / 2 - 11)
                   : QPoint(thumb.left() + (thumb.width() - textWidth - 10) / 2, thumb.bottom() + 1 + 10);
    const QPoint global = mapToGlobal(local);
    SSimpleToolTip::Instance()->ShowTip(global.x(), global.y(), text);
}

void NvSlider::HideValueTip() {
    // Without an acquire this slider never showed the tip, so there is nothing to hide.
    if (m_tipAcquired) SSimpleToolTip::Instance()->HideTip();
}

}  // namespace ui
