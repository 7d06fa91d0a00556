/*
 * Draws one line of text, scrolling it pixel by pixel on the window's timeline when it is wider
 * than the widget. Measure decides whether it scrolls and resets the offset; it runs on every
 * text, roll type, resize or font change. UpdateTimeline then joins or leaves the timeline.
 * OnNextFrame advances the offset every speed units and paintEvent draws the text at minus that
 * offset.
 */
#include "ui/controls/SScrollText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "ui/controls/STimeline.h"

namespace ui {

SScrollText::SScrollText(QWidget* parent) : QWidget(parent) {}

SScrollText::~SScrollText() {
    // Leaves the timeline only when it actually joined one, so no stale handler is left behind
    // after destruction.
    if (m_registered) {
        if (STimeline* timeline = STimeline::ForWidget(this)) timeline->UnregisterHandler(this);
    }
}

void SScrollText::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    Measure();
    updateGeometry();
    update();
}

void SScrollText::setRolltype(int type) {
    if (m_rollType == type) return;
    m_rollType = type;
    Measure();
    update();
}

void SScrollText::setTextAlign(const QString& align) {
    m_textAlign = align;
    update();
}

QSize SScrollText::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(m_text), fm.height());
}

void SScrollText::Measure() {
    const int measured = QFontMetrics(font()).horizontalAdvance(m_text);
    if (measured <= width()) {
        m_offset = 0;
        m_textWidth = 0;
    } else {
        m_textWidth = measured;
        // Roll type 1 starts at minus the width, so paint puts the text's left edge at the right
        // border and it slides in from there.
        m_offset = m_rollType == 1 ? -width() : 0;
    }
    UpdateTimeline();
}

void SScrollText::UpdateTimeline() {
    const bool want = IsScrolling() && isVisible();
    if (want == m_registered) return;
    STimeline* timeline = STimeline::ForWidget(this);
    // Without a timeline, m_registered stays unchanged, so the next Measure, show or hide tries to
    // register again.
    if (!timeline) return;
    if (want) {
        m_countdown = m_speed;
        timeline->RegisterHandler(this);
    } else {
        timeline->UnregisterHandler(this);
    }
    m_registered = want;
}

void SScrollText::OnNextFrame() {
    m_countdown -= STimeline::kFrameMs;
    // The step happens only once the countdown goes negative: speed 20 counts 20, 10, 0 and moves
    // on the third frame.
    if (m_countdown >= 0) return;
    m_countdown = m_speed;
    ++m_offset;
    // The offset wraps once it passes the full text width. Roll type 0 restarts at 0, where the
    // first copy stands exactly where the trailing copy stood.
    if (m_offset > m_textWidth) m_offset = m_rollType == 1 ? -width() : 0;
    update();
}

void SScrollText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    if (IsScrolling()) {
        const int x = -m_offset;
        const QRect line(x, 0, m_textWidth, height());
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
        // The trailing copy is needed once the text's right end enters the widget. With width 100,
        // text width 150 and offset 60, the end is at 90, so a second copy starts at 90.
        if (m_rollType == 0 && m_textWidth - m_offset < width()) {
            p.drawText(line.translated(m_textWidth, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       m_text);
        }
        return;
    }
    // Text that fits is placed by textAlign; any value not matched below keeps it centred.
    int flags = Qt::AlignCenter;
    if (m_textAlign == QLatin1String("left") || m_textAlign == QLatin1String("top"))
        flags = Qt::AlignLeft | Qt::AlignTop;
    if (m_textAlign == QLatin1String("right")) flags = Qt::AlignRight | Qt::AlignTop;
    if (m_textAlign == QLatin1String("bottom")) flags = Qt::AlignLeft | Qt::AlignBottom;
    p.drawText(rect(), flags | Qt::TextSingleLine, m_text);
}

void SScrollText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Measure();
}

void SScrollText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    UpdateTimeline();
}

void SScrollText::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    UpdateTimeline();
}

void SScrollText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) Measure();
}

}  // namespace ui
