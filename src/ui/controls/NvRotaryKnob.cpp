/*
 * Implements the knob: UpdateGeometry derives centre, value per degree, start angle, sweep and dot
 * from size, range and includedAngle, and EnsureGeometry reruns it when the size changed without a
 * resize event. A press or drag maps the pointer to a value through MapPoint, with guards that
 * keep a drag from crossing the gap. Painting fills a KnobLook and hands it to KnobPainter; value
 * changes repaint only DialRect, whose reach is cached until a look setter resets it. The text
 * setters log and ignore bad input.
 */
#include "ui/controls/NvRotaryKnob.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/Log.h"
#include "ui/controls/KnobPainter.h"

namespace ui {

namespace {

constexpr double kPi = 3.14;

// "%d,%d" → (a, b); false unless both numbers are there.
bool ParsePair(const QString& text, int* a, int* b) {
    // Exactly two comma-separated parts, each trimmed: " 3, -4" gives 3 and −4; "3" or "3,4,5"
    // fail and leave the outputs untouched.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) return false;
    bool okA = false, okB = false;
    const int va = parts[0].trimmed().toInt(&okA);
    const int vb = parts[1].trimmed().toInt(&okB);
    if (!okA || !okB) return false;
    *a = va;
    *b = vb;
    return true;
}

}  // namespace

NvRotaryKnob::NvRotaryKnob(QWidget* parent) : SSliderBar(parent) {
    setAttribute(Qt::WA_Hover, true);
    UpdateGeometry();
}

void NvRotaryKnob::setIncludedAngle(double degrees) {
    // The scale is 360 − includedAngle degrees long; without any scale no value could be mapped.
    if (!(degrees >= 0 && degrees < 360)) {
        K9_FAIL("bad includedAngle %g", degrees);
        return;
    }
    if (m_includedAngle == degrees) return;
    m_includedAngle = degrees;
    UpdateGeometry();
    update();
}

void NvRotaryKnob::setColorCircle(const QColor& color) {
    if (m_colorCircle == color) return;
    m_colorCircle = color;
    update();
}

void NvRotaryKnob::setFgRadius(int radius) {
    if (m_fgRadius == radius) return;
    m_fgRadius = radius;
    DialLookChanged();
}

void NvRotaryKnob::setFgPaintArc(int on) {
    if (m_fgPaintArc == on) return;
    m_fgPaintArc = on;
    update();
}

void NvRotaryKnob::setSkin(const QString& skin) {
    if (m_skin == skin) return;
    m_skin = skin;
    // The skin sets the size hint, so the layout is told (Qt's updateGeometry, not the knob's
    // UpdateGeometry).
    updateGeometry();
    update();
}

void NvRotaryKnob::setDotSkin(const QString& skin) {
    if (m_dotSkin == skin) return;
    m_dotSkin = skin;
    DialLookChanged();
}

void NvRotaryKnob::setDotRadius(int radius) {
    if (m_dotRadius == radius) return;
    m_dotRadius = radius;
    // The dot radius moves the scale ends, so the dot position is worked out again as well.
    UpdateGeometry();
    DialLookChanged();
}

void NvRotaryKnob::setSlashSkin(const QString& image) {
    if (m_slashSkin == image) return;
    m_slashSkin = image;
    DialLookChanged();
}

QString NvRotaryKnob::pointerSize() const {
    return QStringLiteral("%1,%2").arg(m_pointerSize.width()).arg(m_pointerSize.height());
}

void NvRotaryKnob::setPointerSize(const QString& text) {
    int w = 0, h = 0;
    if (!ParsePair(text, &w, &h)) {
        K9_FAIL("bad pointerSize \"%s\"", qUtf8Printable(text));
        return;
    }
    m_pointerSize = QSize(w, h);
    DialLookChanged();
}

QString NvRotaryKnob::poniterOffset() const {
    return QStringLiteral("%1,%2").arg(m_pointerOffset.x()).arg(m_pointerOffset.y());
}

void NvRotaryKnob::setPoniterOffset(const QString& text) {
    int dx = 0, dy = 0;
    if (!ParsePair(text, &dx, &dy)) {
        K9_FAIL("bad poniterOffset \"%s\"", qUtf8Printable(text));
        return;
    }
    m_pointerOffset = QPoint(dx, dy);
    DialLookChanged();
}

// The result is dropped; a bad text leaves the previous type.
void NvRotaryKnob::setPointertype(const QString& type) { (void)SetPointerType(type); }

bool NvRotaryKnob::SetPointerType(const QString& type) {
    if (type != QLatin1String("pterDot") && type != QLatin1String("pterSlash")) {
        K9_FAIL("bad pointertype \"%s\"", qUtf8Printable(type));
        return false;
    }
    m_pointerType = type;
    return true;
}

QSize NvRotaryKnob::sizeHint() const {
    if (const Skin* s = Skin::Find(m_skin)) return s->Size();
    // Used when no background skin is found.
    return QSize(82, 80);
}

double NvRotaryKnob::SweepForValue() const {
    const int span = maximum() - minimum();
    // An empty range has no scale to map onto; sweep 0 avoids a division by zero.
    if (span == 0) return 0;
    // Gap 30, range 0..100, value 50: 330 · 50 / 100 = 165°.
    return (360.0 - m_includedAngle) * (value() - minimum()) / span;
}

QPoint NvRotaryKnob::ScaleEnd(bool atStart) const {
    // The gap's edges lie 90° − half the gap from the right, below the centre; gap 30 and radius
    // 20 put the start about 5 px left of the centre and 19 px below it, and the end mirrored to
    // the right.
    const double d = (90.0 - m_includedAngle / 2) * kPi / 180.0;
    const double dx = std::cos(d) * m_dotRadius;
    const double y = m_centre.y() + std::sin(d) * m_dotRadius;
    return QPoint(static_cast<int>(atStart ? m_centre.x() - dx : m_centre.x() + dx), static_cast<int>(y));
}

void NvRotaryKnob::DialLookChanged() {
    m_dialReach = -1;
    update();
}

QRect NvRotaryKnob::DialRect() const {
    if (m_dialReach < 0) m_dialReach = DialReach();
    const int reach = m_dialReach;
    // A square of side 2·reach + 1 around the centre, clipped to the widget.
    return QRect(m_centre - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1)) & rect();
}

int NvRotaryKnob::DialReach() const {
    // The ring's radius plus two pixels of margin is the least reach.
    int reach = m_fgRadius + 2;
    if (const Skin* dot = Skin::Find(m_dotSkin)) {
        const QSize s = dot->Size();
        reach = std::max(reach, m_dotRadius + std::max(s.width(), s.height()) / 2 + 2);
    }
    if (const Skin* pointer = Skin::Find(m_slashSkin)) {
        QSize s = pointer->Size();
        // An explicit pointer size counts only when both sides are positive, as in painting.
        if (m_pointerSize.width() > 0 && m_pointerSize.height() > 0) s = m_pointerSize;
        // The image turns about the centre: whatever its angle it stays within its far corner's reach.
        const int far =
            std::abs(m_pointerOffset.x()) + std::abs(m_pointerOffset.y()) + s.width() + s.height();
        reach = std::max(reach, far + 2);
    }
    return reach;
}

void NvRotaryKnob::EnsureGeometry() {
    if (m_geometrySize != size()) UpdateGeometry();
}

void NvRotaryKnob::UpdateGeometry() {
    const QRect r = rect();
    m_geometrySize = r.size();
    // For rect() the left is 0, so an 82×80 knob centres at (41, 40).
    m_centre = QPoint((r.left() + r.left() + r.width()) / 2, (r.top() + r.top() + r.height()) / 2);
    // Range 0..100 over a 330° scale gives about 0.303 per degree.
    m_valuePerDegree = (maximum() - minimum()) / (360.0 - m_includedAngle);
    // The scale starts at the gap's left edge: gap 30 gives 105°.
    m_startAngle = 90.0 + m_includedAngle / 2;
    m_sweep = SweepForValue();
    // The dot goes to the start of the scale; MapPoint moves it, and painting pins it to an end
    // when the sweep reaches one.
    m_dot = ScaleEnd(true);
}

void NvRotaryKnob::MapPoint(const QPoint& pt) {
    EnsureGeometry();
    const int cx = m_centre.x(), cy = m_centre.y();
    const int dx = pt.x() - cx, dy = pt.y() - cy;
    const double half = m_includedAngle / 2;
    // With y growing downward, atan2 gives clockwise angles in (−π, π].
    const double theta = std::atan2(double(dy), double(dx));
    const double degrees = theta * 180.0 / kPi;
    // Lower left, upper left and upper right share one dot formula (φ = π − θ).
    const double phi = kPi - theta;
    const QPoint leftDot(static_cast<int>(cx - std::cos(phi) * m_dotRadius),
                         static_cast<int>(cy + std::sin(phi) * m_dotRadius));
    // The centre has no direction, so a press there leaves sweep, dot and value as they were.
    if (dx == 0 && dy == 0) return;
    if (dy == 0) {
        m_dot = QPoint(dx < 0 ? cx - m_dotRadius : cx + m_dotRadius, cy);
        // Gap 30: straight left maps to 75°, straight right to 255°.
        m_sweep = dx < 0 ? 90 - half : 270 - half;
    } else if (dx == 0) {
        if (dy < 0) m_dot = QPoint(cx, cy - m_dotRadius);
        // Straight up is 165° with gap 30; straight down is 345°, past the 330° scale, so it
        // clamps to max.
        m_sweep = dy < 0 ? 180 - half : 360 - half;
    } else if (dx > 0 && dy > 0) {
        m_dot = QPoint(static_cast<int>(cx + std::cos(theta) * m_dotRadius),
                       static_cast<int>(cy + std::sin(theta) * m_dotRadius));
        // Lower right: 60° gives 315°; 80° gives 335°, inside the gap, clamping to max.
        m_sweep = degrees + 270 - half;
    } else if (dx < 0 && dy > 0) {
        m_dot = leftDot;
        // Lower left: 170° gives 65°; 100° gives −5°, inside the gap, clamping to min.
        m_sweep = degrees - 90 - half;
    } else {
        m_dot = leftDot;
        // Upper half: −45° gives 210°, −135° gives 120°, between the straight-up and side values.
        m_sweep = degrees + 270 - half;
    }
    // Inside the gap the sweep falls below 0 or beyond the scale and clamps to an end of the range.
    setValue(minimum() + static_cast<int>(std::trunc(m_sweep * m_valuePerDegree)));
}

void NvRotaryKnob::paintEvent(QPaintEvent* event) {
    EnsureGeometry();
    QPainter p(this);
    KnobLook look;
    // A neighbour's turn repaints the strip of this box that its dial overlaps: only the face is
    // there.
    const bool dial = event->rect().intersects(DialRect());
    look.client = rect();
    look.centre = m_centre;
    look.includedAngle = m_includedAngle;
    look.startAngle = m_startAngle;
    // Taken from the value rather than the last mapped sweep, so key, wheel and programmatic
    // changes show too.
    look.sweep = SweepForValue();
    look.colorCircle = m_colorCircle;
    look.fgRadius = m_fgRadius;
    look.paintArc = dial && m_fgPaintArc != 0;
    look.background = Skin::Find(m_skin);
    // Disabled wins over dragging, dragging over hover.
    look.state = !isEnabled() ? SkinState::Disabled
                 : m_dragging ? SkinState::Pushed
                 : m_hover    ? SkinState::Hover
                              : SkinState::Normal;
    look.dot = dial ? Skin::Find(m_dotSkin) : nullptr;
    if (look.dot) {
        look.dotPos = m_dot;
        // At or past either end the dot is pinned to that end of the scale instead of the last
        // mapped point.
        if (look.sweep <= 0) look.dotPos = ScaleEnd(true);
        if (look.sweep >= 360 - m_includedAngle) look.dotPos = ScaleEnd(false);
    }
    look.pointer = dial ? Skin::Find(m_slashSkin) : nullptr;
    look.pointerSize = m_pointerSize;
    look.pointerOffset = m_pointerOffset;
    KnobPainter::Paint(p, look);
}

void NvRotaryKnob::resizeEvent(QResizeEvent* event) {
    SSliderBar::resizeEvent(event);
    UpdateGeometry();
}

void NvRotaryKnob::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return SSliderBar::mousePressEvent(event);
    m_dragging = true;
    // A press jumps the value to the pressed point before the drag begins.
    MapPoint(event->position().toPoint());
    update();
    m_pressPoint = event->position().toPoint();
    FireSliderPos();
}

void NvRotaryKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const int old = value();
    MapPoint(event->position().toPoint());
    const int now = value();
    // The guards keep a drag from jumping across the gap: the value stays at the end it reached
    // until the pointer comes back to a position that maps to that end.
    if (old == maximum() && now == minimum() && old != now) {
        m_maxGuard = true;
        setValue(old);
        return;
    }
    if (old == minimum() && now == maximum() && old != now) {
        m_minGuard = true;
        setValue(old);
        return;
    }
    // A guard ends once the pointer maps to its end again.
    if (now == maximum()) m_maxGuard = false;
    if (now == minimum()) m_minGuard = false;
    if (m_maxGuard || m_minGuard) {
        setValue(old);
        return;
    }
    FireSliderPos();
    // Only the dial is repainted, so overlapping neighbours are not.
    update(DialRect());
}

void NvRotaryKnob::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return SSliderBar::mouseReleaseEvent(event);
    if (m_dragging) {
        // Guards end with the drag, so the next drag starts free.
        m_maxGuard = false;
        m_minGuard = false;
    }
    m_dragging = false;
    update();
}

void NvRotaryKnob::wheelEvent(QWheelEvent* event) {
    const QPoint d = event->angleDelta();
    // Vertical wheel movement is used first, horizontal only when there is none.
    if (HandleSliderWheel(d.y() != 0 ? d.y() : d.x())) {
        event->accept();
    } else {
        event->ignore();
    }
}

void NvRotaryKnob::keyPressEvent(QKeyEvent* event) {
    if (!HandleSliderKey(event->key())) SSliderBar::keyPressEvent(event);
}

void NvRotaryKnob::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    SSliderBar::enterEvent(event);
}

void NvRotaryKnob::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    SSliderBar::leaveEvent(event);
}

void NvRotaryKnob::sliderChange(SliderChange change) {
    if (change == SliderValueChange) {
        // Value changes return without passing the change to the base class.
        EnsureGeometry();
        update(DialRect());
        return;
    }
    // A new range changes value per degree and the sweep, so the geometry is redone.
    if (change == SliderRangeChange) UpdateGeometry();
    SSliderBar::sliderChange(change);
}

}  // namespace ui
