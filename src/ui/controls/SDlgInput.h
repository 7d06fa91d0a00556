#pragma once
// SDlgInput ("dlginput"): the modal text input dialog (a list name and the like). On "btnOK" the
// typed text is checked in this order, and the dialog stays open with a tip under the edit when a
// check fails:
//   1. unless empty texts are allowed, the text is trimmed and must not be empty;
//   2. it must not be longer than the maximum length (−1: no limit);
//   3. it must not contain any of the forbidden characters (the tip lists the whole set).
// Otherwise the dialog closes with OK and Text() holds the (trimmed) text. UI-thread only.

#include <QPoint>
#include <QString>

#include "ui/controls/SDlgBase.h"

class QLineEdit;

namespace ui {

class SDlgInput : public SDlgBase {
    Q_OBJECT
    Q_CLASSINFO("ControlClass", "dlginput")

  public:
    // The characters a file name cannot hold; the effect lists use them as the forbidden set.
    static constexpr const char* kFileNameForbidden = "\\:/*?\"<>|";

    enum class InputError { kNone, kEmpty, kTooLong, kForbiddenChar };
    struct Check {
        InputError error = InputError::kNone;
        QString text;      // the text as it will be kept (trimmed unless empty texts are allowed)
        QString tip;       // the message for the user when error is not kNone
        QPoint tipOffset;  // where the tip is anchored, relative to the edit's top-left
    };
    // The checks of "btnOK", without any window.
    static Check CheckInput(const QString& text, bool allowEmpty, int maxLength, const QString& forbidden);

    explicit SDlgInput(QWidget* parent = nullptr);

    QString Title() const { return m_title; }
    void SetTitle(const QString& title);
    QString Text() const { return m_text; }
    void SetText(const QString& text);
    QString ForbiddenChars() const { return m_forbidden; }
    void SetForbiddenChars(const QString& chars) { m_forbidden = chars; }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int maxLength) { m_maxLength = maxLength; }
    bool AllowEmpty() const { return m_allowEmpty; }
    void SetAllowEmpty(bool allow) { m_allowEmpty = allow; }

    QLineEdit* Edit() const { return m_edit; }

  protected:
    void showEvent(QShowEvent* event) override;
    void OnOK() override;

  private:
    QLineEdit* m_edit = nullptr;
    QString m_title;
    QString m_text;
    QString m_forbidden;
    int m_maxLength = -1;
    bool m_allowEmpty = false;
};

}  // namespace ui
