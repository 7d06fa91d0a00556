/*
 * Builds the restore bar as a child frame of the main window and keeps it in step with the
 * workspace. The StateOutOfSync signal, plus one immediate call with the current list, drives
 * show, hide and the window's outOfSync property. The two buttons hand the user's choice back to
 * the workspace.
 */
#include "ui/app/StateRestoreBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/base/Log.h"
#include "core/model/WorkSpace.h"
#include "ui/controls/AppMessageBox.h"

namespace k9 {

namespace {
constexpr int kBarHeight = 40;
constexpr int kMargin = 12;
}  // namespace

CStateRestoreBar::CStateRestoreBar(CWorkSpace& ws, QWidget* window)
    : QFrame(window), m_ws(ws), m_window(window) {
    setObjectName(QStringLiteral("bar_state_restore"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("#bar_state_restore{background:#2b2d35;border:1px solid #e0a030;border-radius:6px;}"
                       "#bar_state_restore QLabel{color:#f0f0f0;}"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 8, 4);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lbl_state_restore"));
    m_reapply = new QPushButton(tr("恢复面板设置"), this);
    m_reapply->setObjectName(QStringLiteral("btn_state_reapply"));
    m_dismiss = new QPushButton(tr("忽略"), this);
    m_dismiss->setObjectName(QStringLiteral("btn_state_dismiss"));
    layout->addWidget(m_text, 1);
    layout->addWidget(m_reapply);
    layout->addWidget(m_dismiss);
    connect(m_reapply, &QPushButton::clicked, this, &CStateRestoreBar::Reapply);
    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_ws.DismissLastState(); });
    connect(&m_ws, &CWorkSpace::StateOutOfSync, this, &CStateRestoreBar::OnOutOfSync);
    hide();
    // Called once here so that a bar created while the card already differs shows at once, instead
    // of waiting for the next signal.
    OnOutOfSync(m_ws.OutOfSync());
}

QString CStateRestoreBar::Text() const { return m_text->text(); }

void CStateRestoreBar::Place() {
    const int width = m_window->width() - 2 * kMargin;
    // Pinned to the bottom edge with a 12-pixel margin on each side; in an 800 by 600 window it
    // spans 776 pixels at y 548.
    setGeometry(kMargin, m_window->height() - kBarHeight - kMargin, width, kBarHeight);
}

void CStateRestoreBar::OnOutOfSync(const QList<int>& ids) {
    // The property is set before the early return, so an empty list clears it as well.
    m_window->setProperty("outOfSync", !ids.isEmpty());
    if (ids.isEmpty()) {
        hide();
        return;
    }
    m_text->setText(tr("声卡上的 %1 项设置与面板不同（声卡可能已恢复出厂设置）。").arg(ids.size()));
    Place();
    show();
    raise();
}

void CStateRestoreBar::Reapply() {
    // Without a ready device nothing is sent; the user gets a message box instead.
    if (!m_ws.IsReady()) {
        AppMessageBox(m_window, tr("未连接设备"));
        return;
    }
    // A failed flush is logged and reported, and the bar stays as it is.
    if (!m_ws.ReapplyLastState()) {
        K9_FAIL("the panel's values did not reach the card");
        AppMessageBox(m_window, tr("恢复面板设置失败，请重新插拔声卡后重试。"));
    }
}

}  // namespace k9
