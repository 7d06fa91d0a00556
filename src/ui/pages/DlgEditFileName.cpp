/*
 * Builds the naming dialog. The constructor fills the edit from the proposed name and selects it.
 * OnOK checks the text, keeps it in m_name and accepts, so Name() means something only after an
 * accepted exec.
 */
#include "ui/pages/DlgEditFileName.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/controls/AppMessageBox.h"

namespace k9 {

CDlgEditFileName::CDlgEditFileName(const QString& proposed, QWidget* parent) : ui::SDlgBase(parent) {
    setObjectName(QStringLiteral("dlg_edit_filename"));
    TitleLabel()->setText(tr("设置特效名称"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit_name"));
    m_edit->setMaxLength(kMaxChars);
    m_edit->setMinimumWidth(260);
    m_edit->setText(InitialName(proposed));
    m_edit->selectAll();
    ContentLayout()->addWidget(m_edit);
    m_edit->setFocus(Qt::OtherFocusReason);
}

// A dash at index 0 counts as none, so "-intro" stays whole, while "a-b-c" becomes "a".
QString CDlgEditFileName::InitialName(const QString& proposed) {
    const qsizetype dash = proposed.indexOf(QLatin1Char('-'));
    return dash >= 1 ? proposed.left(dash) : proposed;
}

// Trimming comes before the cut: "  abcdefghij" gives "abcdefg", and text of only spaces gives an
// empty string, which OnOK refuses.
QString CDlgEditFileName::AcceptedName(const QString& text) { return text.trimmed().left(kMaxChars); }

void CDlgEditFileName::OnOK() {
    const QString name = AcceptedName(m_edit->text());
    if (name.isEmpty()) {
        AppMessageBox(this, tr("特效名称不能为空！"));
        // On refusal m_name keeps its earlier value and the edit gets the focus back.
        m_edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_name = name;
    accept();
}

}  // namespace k9
