/*
 * Provides one shared, unfocusable tooltip window whose lifetime follows a reference count kept in
 * file-level globals. Acquire creates it on the first reference and Release deletes it with the
 * last. ShowTip sizes the window to word-wrapped text plus a margin, pulls it back inside the
 * monitor's work area and shows it. paintEvent draws background, border and text from the
 * application's tooltip palette.
 */
#include "ui/controls/SSimpleToolTip.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace ui {

namespace {
// The shared window and its reference count; Instance returns null whenever the count is zero.
SSimpleToolTip* g_tip = nullptr;
int g_refs = 0;
constexpr int kMargin = 5;
}  // namespace

SSimpleToolTip::SSimpleToolTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    setWindowTitle(QStringLiteral("simple tooltip"));
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    // The font lists several families in order, so text uses the first one installed and falls
    // back to a generic sans-serif.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei"),
                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("sans-serif")});
    f.setPixelSize(12);
    setFont(f);
}

SSimpleToolTip* SSimpleToolTip::Acquire() {
    if (!g_tip) g_tip = new SSimpleToolTip();
    ++g_refs;
    return g_tip;
}

void SSimpleToolTip::Release() {
    // Unmatched Release calls return here, so the count never drops below zero and a deleted
    // window is not deleted again.
    if (g_refs == 0) return;
    if (--g_refs == 0) {
        delete g_tip;
        g_tip = nullptr;
    }
}

SSimpleToolTip* SSimpleToolTip::Instance() { return g_tip; }

int SSimpleToolTip::RefCount() { return g_refs; }

void SSimpleToolTip::ShowTip(int x, int y, const QString& text) {
    m_text = text;
    // Text is wrapped at 500 pixels wide; a 120 × 14 text gives a 130 × 24 window after the
    // 5-pixel margin on each side.
    const QRect textRect = QFontMetrics(font()).boundingRect(QRect(0, 0, 500, 1000), Qt::TextWordWrap, text);
    const QSize size(textRect.width() + 2 * kMargin, textRect.height() + 2 * kMargin);
    QPoint pos(x, y);
    // A point on no screen skips the adjustment and the window is placed exactly at (x, y).
    if (const QScreen* screen = QGuiApplication::screenAt(pos)) {
        const QRect work = screen->availableGeometry();
        // QRect::right is inclusive, hence the + 1. On a work area ending at 1919, x 1900 with
        // width 130 overflows, so x becomes 1790; only the right and bottom edges are checked.
        if (pos.x() + size.width() > work.right() + 1) pos.setX(work.right() + 1 - size.width());
        if (pos.y() + size.height() > work.bottom() + 1) pos.setY(work.bottom() + 1 - size.height());
    }
    setGeometry(QRect(pos, size));
    show();
    raise();
    update();
}

void SSimpleToolTip::HideTip() {
    hide();
    m_text.clear();
}

void SSimpleToolTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette pal = QToolTip::palette();
    p.fillRect(rect(), pal.color(QPalette::ToolTipBase));
    p.setPen(pal.color(QPalette::Mid));
    // The border rectangle is shrunk by one pixel, because drawRect with a one-pixel pen would
    // otherwise reach outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::ToolTipText));
    p.drawText(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::TextWordWrap, m_text);
}

}  // namespace ui
