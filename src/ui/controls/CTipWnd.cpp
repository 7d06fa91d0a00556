/*
 * Implements the tip bubble and the process-wide slot g_current that ShowAtAnchor fills. The Show
 * functions turn a point, a control found by id, or the sound tab into a global anchor, then reuse
 * the tip in the slot or create a new top-level one. SetTip sizes the text, and each size or
 * anchor change calls Reposition to keep the chosen corner on the anchor. The single-shot timer
 * hides and deletes the tip.
 */
#include "ui/controls/CTipWnd.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/controls/ControlUtil.h"
#include "ui/controls/Skin.h"

namespace ui {

namespace {
QPointer<CTipWnd> g_current;
constexpr int kMaxTextWidth = 300;
}  // namespace

CTipWnd::CTipWnd(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tipwnd"));
    setAttribute(Qt::WA_TranslucentBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 25);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("txt_tip"));
    m_text->setWordWrap(true);
    m_text->setMaximumWidth(kMaxTextWidth);
    QFont f = m_text->font();
    f.setBold(true);
    m_text->setFont(f);
    layout->addWidget(m_text);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        hide();
        deleteLater();
        // deleteLater runs only later, so the slot is cleared now; otherwise a show in the
        // meantime would reuse a tip that is about to be deleted.
        if (g_current == this) g_current = nullptr;
    });
}

CTipWnd* CTipWnd::Current() { return g_current.data(); }

CTipWnd* CTipWnd::ShowTip(int x, int y, const QString& text, int durationMs) {
    return ShowAtAnchor(QPoint(x, y), text, durationMs);
}

CTipWnd* CTipWnd::ShowTipAtControl(QWidget* window, int id, const QString& text, int durationMs) {
    if (text.isEmpty()) return nullptr;
    QWidget* control = FindById(window, id);
    // The anchor is the middle of the control's top edge in screen coordinates; with no root or no
    // matching id, the cursor position is used.
    const QPoint anchor = control ? control->mapToGlobal(QPoint(control->width() / 2, 0)) : QCursor::pos();
    return ShowAtAnchor(anchor, text, durationMs);
}

CTipWnd* CTipWnd::ShowTipAtSoundTab(QWidget* window, const QString& text) {
    if (text.isEmpty()) return nullptr;
    QWidget* tab = window ? window->findChild<QWidget*>(QStringLiteral("tab_sound")) : nullptr;
    const QPoint anchor = tab ? tab->mapToGlobal(QPoint(tab->width() / 2, 0)) : QCursor::pos();
    return ShowAtAnchor(anchor, text, kDefaultDurationMs);
}

CTipWnd* CTipWnd::ShowAtAnchor(const QPoint& anchor, const QString& text, int durationMs) {
    CTipWnd* tip = g_current.data();
    if (tip) {
        // A reused tip is stopped and hidden before it gets its new text and anchor, then shown
        // again and restarted with the new duration.
        tip->m_timer.stop();
        tip->hide();
    } else {
        tip = new CTipWnd(nullptr);
        // Created without a parent and with these flags, it is its own top-level window that never
        // takes focus, so Reposition moves it in screen coordinates.
        tip->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus);
        tip->setAttribute(Qt::WA_ShowWithoutActivating, true);
        g_current = tip;
    }
    tip->SetAnchor(anchor, AnchorMode::kBottomLeft);
    tip->SetTip(text);
    // Layouts with a warning icon show it only for warnings; a plain tip hides it.
    if (QWidget* warning = tip->findChild<QWidget*>(QStringLiteral("img_warning_tip"))) warning->hide();
    tip->show();
    tip->raise();
    tip->m_timer.start(durationMs);
    return tip;
}

void CTipWnd::SetTip(const QString& text) {
    m_text->setText(text);
    // A wrapping label would otherwise settle on its narrowest width; use the text's own width.
    const QRect needed =
        QFontMetrics(m_text->font()).boundingRect(QRect(0, 0, kMaxTextWidth, 10000), Qt::TextWordWrap, text);
    // A text measuring 180 pixels wide gets a 182-pixel label; anything wider is capped at 300 and
    // wraps.
    m_text->setFixedWidth(std::min(needed.width() + 2, kMaxTextWidth));
    adjustSize();
    Reposition();
}

QString CTipWnd::Text() const { return m_text->text(); }

void CTipWnd::SetAnchor(const QPoint& anchor, AnchorMode mode) {
    m_anchor = anchor;
    m_mode = mode;
    Reposition();
}

void CTipWnd::Reposition() {
    // Only a top-level tip is moved; a tip inside a parent keeps its place.
    if (!isWindow()) return;
    const QSize s = size();
    QPoint topLeft = m_anchor;
    switch (m_mode) {
        case AnchorMode::kTopLeft:
            break;
        case AnchorMode::kBottomLeft:
            // For bottom-left, an anchor at (500, 300) with a 120 by 60 tip puts the top-left
            // corner at (500, 240).
            topLeft.ry() -= s.height();
            break;
        case AnchorMode::kTopRight:
            topLeft.rx() -= s.width();
            break;
        case AnchorMode::kBottomRight:
            topLeft -= QPoint(s.width(), s.height());
            break;
        case AnchorMode::kTopCentre:
            topLeft.rx() -= s.width() / 2;
            break;
    }
    if (pos() != topLeft) move(topLeft);
}

void CTipWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Reposition();
}

void CTipWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (const Skin* bubble = Skin::Find(QStringLiteral("tip_bubble"))) {
        bubble->Draw(p, rect());
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::ToolTipBase));
    // Without the tip_bubble skin, the fill is a rounded rectangle that leaves the lowest 12
    // pixels of the 25-pixel bottom margin unpainted.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -12), 6, 6);
}

}  // namespace ui
