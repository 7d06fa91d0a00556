/*
 * CheckInput validates the edit's text. On failure a timed tip appears beside the edit; otherwise
 * the dialog accepts with the checked text. The title and text are stored and applied again each
 * time the dialog is shown.
 */
#include "ui/controls/SDlgInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/controls/CTipWnd.h"

namespace ui {

namespace {
constexpr int kTipDurationMs = 2000;
}

SDlgInput::Check SDlgInput::CheckInput(const QString& text, bool allowEmpty, int maxLength,
                                       const QString& forbidden) {
    Check check;
    // When empty texts are allowed the text is kept untrimmed, so "  " passes and is stored with
    // its spaces.
    check.text = allowEmpty ? text : text.trimmed();
    if (!allowEmpty && check.text.isEmpty()) {
        check.error = InputError::kEmpty;
        check.tip = tr("输入文本不能为空！");
        check.tipOffset = QPoint(50, 15);
        return check;
    }
    // Length is counted in QString units after trimming, so with maxLength 10 the text "
    // abcdefghij " passes.
    if (maxLength != -1 && check.text.size() > maxLength) {
        check.error = InputError::kTooLong;
        check.tip = QString::asprintf(tr("输入的字符个数大于%d！").toUtf8().constData(), maxLength);
        check.tipOffset = QPoint(50, 15);
        return check;
    }
    // Characters are scanned in order, and the scan stops at the first one found in the forbidden
    // set. An empty set lets every text through.
    for (const QChar c : check.text) {
        if (forbidden.contains(c)) {
            check.error = InputError::kForbiddenChar;
            check.tip = QString::asprintf(tr("不能包含字符“%s”").toUtf8().constData(),
                                          forbidden.toUtf8().constData());
            check.tipOffset = QPoint(25, 15);
            return check;
        }
    }
    return check;
}

SDlgInput::SDlgInput(QWidget* parent) : SDlgBase(parent) {
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("txt_input"));
    m_edit->setMinimumWidth(260);
    ContentLayout()->addWidget(m_edit);
    SetTitle(tr("请输入列表名称"));
}

void SDlgInput::SetTitle(const QString& title) {
    m_title = title;
    TitleLabel()->setText(title);
}

void SDlgInput::SetText(const QString& text) {
    m_text = text;
    m_edit->setText(text);
}

void SDlgInput::showEvent(QShowEvent* event) {
    SDlgBase::showEvent(event);
    TitleLabel()->setText(m_title);
    // The stored text is restored rather than what was last typed. A dialog reopened after Cancel
    // shows the text from SetText or from the last accepted OK.
    m_edit->setText(m_text);
    m_edit->setFocus(Qt::OtherFocusReason);
    m_edit->selectAll();
}

void SDlgInput::OnOK() {
    const Check check = CheckInput(m_edit->text(), m_allowEmpty, m_maxLength, m_forbidden);
    if (check.error != InputError::kNone) {
        const QPoint anchor = m_edit->mapToGlobal(check.tipOffset);
        CTipWnd::ShowTip(anchor.x(), anchor.y(), check.tip, kTipDurationMs);
        m_edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_text = check.text;
    accept();
}

}  // namespace ui
