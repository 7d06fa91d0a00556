/*
 * Builds a frameless, translucent modal dialog from a caption row, a content layout for subclasses
 * and an OK/Cancel row, all inset by the shadow margin. The dialog paints its own shadowed rounded
 * panel. A left-button drag that starts in the caption band moves the window.
 */
#include "ui/controls/SDlgBase.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/controls/ControlUtil.h"

namespace ui {

namespace {
constexpr int kCaptionHeight = 40;
constexpr int kShadow = 10;  // transparent border around the panel, room for its shadow
}  // namespace

SDlgBase::SDlgBase(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    // Each margin adds kShadow so the widgets sit inside the panel that paintEvent insets by
    // kShadow. A left margin of 28 leaves 18 pixels between the panel's edge and the widgets.
    outer->setContentsMargins(kShadow + 18, kShadow + 6, kShadow + 18, kShadow + 18);
    outer->setSpacing(14);

    auto* caption = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("txt_title"));
    m_title->setMinimumHeight(kCaptionHeight - 10);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("btn_close"));
    close->setToolTip(tr("Close"));
    close->setFixedSize(24, 24);
    close->setFocusPolicy(Qt::NoFocus);
    caption->addWidget(m_title, 1);
    caption->addWidget(close);
    outer->addLayout(caption);

    m_content = new QVBoxLayout;
    m_content->setSpacing(8);
    outer->addLayout(m_content);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(tr("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    SetControlId(m_ok, 1);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    SetControlId(cancel, 2);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    // OK goes through the virtual OnOK, so a subclass can validate and keep the dialog open.
    // Cancel and the close button reject directly.
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void SDlgBase::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF panel = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    // A soft shadow: a few widening, fading outlines.
    for (int i = kShadow; i > 0; --i) {
        // The widest outline, at i = 10, is also the faintest, with alpha 6. The outline nearest
        // the panel, at i = 1, has alpha 33. Every outline is shifted down 2 pixels.
        p.setPen(QPen(QColor(0, 0, 0, 6 + (kShadow - i) * 3), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(panel.adjusted(-i, -i + 2, i, i + 2), 8 + i, 8 + i);
    }
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    p.setBrush(palette().color(QPalette::Window));
    p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void SDlgBase::mousePressEvent(QMouseEvent* event) {
    // The drag band is the top kShadow + kCaptionHeight = 50 pixels of the widget, and it includes
    // the transparent shadow strip.
    if (event->button() == Qt::LeftButton && event->position().y() < kShadow + kCaptionHeight) {
        m_moving = true;
        // Keeping the offset from the frame's top-left holds the grabbed point under the cursor in
        // mouseMoveEvent.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void SDlgBase::mouseMoveEvent(QMouseEvent* event) {
    if (m_moving) move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void SDlgBase::mouseReleaseEvent(QMouseEvent* event) {
    m_moving = false;
    QDialog::mouseReleaseEvent(event);
}

}  // namespace ui
