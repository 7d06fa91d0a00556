#pragma once
// CDlgEditFileName: the modal dialog that names a local sound pad entry ("设置特效名称"). Its edit
// "edit_name" takes at most 7 characters and starts with the proposed name, cut before the first
// "-" when something stands before it ("artist-song" → "artist"). "btnOK" keeps the trimmed text
// (at most its first 7 characters); an empty text is refused with "特效名称不能为空！" and the
// dialog stays open. "btnCancel" and "btn_close" cancel. UI thread only.

#include <QString>

#include "ui/controls/SDlgBase.h"

class QLineEdit;

namespace k9 {

class CDlgEditFileName : public ui::SDlgBase {
    Q_OBJECT
  public:
    static constexpr int kMaxChars = 7;

    explicit CDlgEditFileName(const QString& proposed, QWidget* parent = nullptr);

    // The text the edit starts with for `proposed` (before the edit's own 7-character limit).
    static QString InitialName(const QString& proposed);
    // What "btnOK" keeps of `text`: trimmed and cut to 7 characters; empty when nothing is left.
    static QString AcceptedName(const QString& text);

    QString Name() const { return m_name; }
    QLineEdit* Edit() const { return m_edit; }

  protected:
    void OnOK() override;

  private:
    QLineEdit* m_edit = nullptr;
    QString m_name;
};

}  // namespace k9
