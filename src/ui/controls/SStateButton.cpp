/*
 * A checkable Qt button that paints a named skin and a caption, and makes its tooltip, caption and
 * caption colour follow the checked state. Each setter stores its value and either repaints or
 * calls ApplyCheckState. ApplyCheckState also runs on every toggle, and it fixes the colour that
 * TextColor returns. sizeHint and paintEvent both look up the skin through Skin::Find. A skin with
 * margins is stretched over the whole button, while any other skin is drawn at its natural size as
 * an icon, with the caption placed beside it.
 */
#include "ui/controls/SStateButton.h"

#include <QPainter>

#include "ui/controls/Skin.h"

namespace ui {

namespace {
constexpr int kIconGap = 6;
}

// The check state starts off, so the unchecked values tip1, text1 and colortext1 apply only once a
// setter or a toggle calls ApplyCheckState.
SStateButton::SStateButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    // Hover tracking is needed because paintEvent asks underMouse() to choose the Hover state.
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::TabFocus);
    // Clicks and setChecked both end here, so the tooltip, caption and colour follow every change
    // of the checked state.
    connect(this, &QAbstractButton::toggled, this, [this] { ApplyCheckState(); });
}

void SStateButton::setSkin(const QString& skin) {
    if (m_skin == skin) return;
    m_skin = skin;
    // sizeHint depends on the skin's size and margins, so the layout must ask for it again.
    updateGeometry();
    update();
}

void SStateButton::setFocusSkin(const QString& skin) {
    if (m_focusSkin == skin) return;
    m_focusSkin = skin;
    // The focus skin is drawn over the button's own rect and never changes the size, so only a
    // repaint is needed.
    update();
}

void SStateButton::setMultitip(const QString& on) {
    m_multitip = on;
    ApplyCheckState();
}
void SStateButton::setTip1(const QString& tip) {
    m_tip1 = tip;
    ApplyCheckState();
}
void SStateButton::setTip2(const QString& tip) {
    m_tip2 = tip;
    ApplyCheckState();
}
void SStateButton::setMultitext(const QString& on) {
    m_multitext = on;
    ApplyCheckState();
}
void SStateButton::setText1(const QString& text) {
    m_text1 = text;
    ApplyCheckState();
}
void SStateButton::setText2(const QString& text) {
    m_text2 = text;
    ApplyCheckState();
}
void SStateButton::setMulticolor(const QString& on) {
    m_multicolor = on;
    ApplyCheckState();
}
void SStateButton::setColortext1(const QColor& color) {
    m_colortext1 = color;
    ApplyCheckState();
}
void SStateButton::setColortext2(const QColor& color) {
    m_colortext2 = color;
    ApplyCheckState();
}

void SStateButton::setIconAlign(const QString& align) {
    m_iconAlign = align;
    update();
}

void SStateButton::setIconValign(const QString& align) {
    m_iconValign = align;
    update();
}

void SStateButton::ApplyCheckState() {
    const bool on = isChecked();
    if (SwitchOn(m_multitip)) setToolTip(on ? m_tip2 : m_tip1);
    if (SwitchOn(m_multitext)) setText(on ? m_text2 : m_text1);
    // An invalid QColor here makes TextColor fall back to the palette, so turning "multicolor" off
    // also drops any colour stored before.
    m_appliedColor = SwitchOn(m_multicolor) ? (on ? m_colortext2 : m_colortext1) : QColor();
    update();
}

QColor SStateButton::TextColor() const {
    if (m_appliedColor.isValid()) return m_appliedColor;
    // Without a per-state colour, a checked button takes the palette's highlighted text colour.
    return palette().color(isChecked() ? QPalette::HighlightedText : QPalette::ButtonText);
}

QRect SStateButton::IconRect(const QSize& icon) const {
    // Any iconAlign other than "center" or "right" leaves the icon at the left, and any iconValign
    // other than "top" or "bottom" centres it vertically. For example, a 100x24 button with a
    // 20x16 icon gives x 40 for "center", x 80 for "right", and y 4 by default.
    int x = 0, y = (height() - icon.height()) / 2;
    if (m_iconAlign == QLatin1String("center")) x = (width() - icon.width()) / 2;
    if (m_iconAlign == QLatin1String("right")) x = width() - icon.width();
    if (m_iconValign == QLatin1String("top")) y = 0;
    if (m_iconValign == QLatin1String("bottom")) y = height() - icon.height();
    return QRect(QPoint(x, y), icon);
}

QSize SStateButton::sizeHint() const {
    const Skin* s = Skin::Find(m_skin);
    const QFontMetrics fm(font());
    const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    // With no skin, the caption gets 12 px of padding on each side and 6 px above and below.
    if (!s) return QSize(textWidth + 24, fm.height() + 12);
    const QSize skinSize = s->Size();
    if (!s->Margins().isNull()) return QSize(std::max(skinSize.width(), textWidth + 24), skinSize.height());
    if (textWidth == 0) return skinSize;
    // An icon skin sits next to the caption. A 16x16 icon with a caption 40 px wide and a font 14
    // px high gives 16+6+40 = 62 by max(16, 14) = 16.
    return QSize(skinSize.width() + kIconGap + textWidth, std::max(skinSize.height(), fm.height()));
}

void SStateButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Disabled takes precedence over pushed, and pushed over hover. The checked flag goes to Draw
    // separately, so it picks one of the eight skin images.
    const SkinState state = !isEnabled()   ? SkinState::Disabled
                            : isDown()     ? SkinState::Pushed
                            : underMouse() ? SkinState::Hover
                                           : SkinState::Normal;
    QRect textRect = rect();
    int textFlags = Qt::AlignCenter | Qt::TextSingleLine;
    if (const Skin* s = Skin::Find(m_skin)) {
        if (!s->Margins().isNull()) {
            s->Draw(p, rect(), state, isChecked());
        } else {
            const QRect icon = IconRect(s->Size());
            s->Draw(p, icon, state, isChecked());
            // A centred icon leaves the caption centred over the whole button, on top of the icon.
            if (m_iconAlign != QLatin1String("center")) {
                // The caption gets the space on the far side of the icon, minus the gap. On a
                // button 100 px wide with a 16 px icon, "right" puts the icon at x 84 and gives
                // the caption x 0 to 78, aligned right; "left" gives the caption x 22 with width
                // 78.
                textRect = m_iconAlign == QLatin1String("right")
                               ? QRect(0, 0, icon.left() - kIconGap, height())
                               : QRect(icon.right() + 1 + kIconGap, 0, width() - icon.right() - 1 - kIconGap,
                                       height());
                textFlags = Qt::AlignVCenter | Qt::TextSingleLine |
                            (m_iconAlign == QLatin1String("right") ? Qt::AlignRight : Qt::AlignLeft);
            }
        }
    }
    if (hasFocus()) {
        // The focus skin is painted after the button skin and before the caption, so it covers the
        // skin but not the text.
        if (const Skin* f = Skin::Find(m_focusSkin)) f->Draw(p, rect(), state, isChecked());
    }
    if (!text().isEmpty()) {
        QColor c = TextColor();
        // A disabled caption keeps its colour at 45% of its alpha, so it dims the per-state
        // colours as well.
        if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.45f);
        p.setPen(c);
        p.drawText(textRect, textFlags, text());
    }
}

}  // namespace ui
