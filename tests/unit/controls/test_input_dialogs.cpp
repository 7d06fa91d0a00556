// SDlgInput validation and SInputHotKeyDlg's value, with the tips they show.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "MouseInput.h"
#include "ui/controls/CTipWnd.h"
#include "ui/controls/HotKey.h"
#include "ui/controls/SDlgInput.h"
#include "ui/controls/SHotKeyCtrl.h"
#include "ui/controls/SInputHotKeyDlg.h"

using ui::SDlgInput;
using Error = SDlgInput::InputError;

namespace {

// The forbidden set is taken from the dialog's own constant, so the tests refuse the same
// characters the dialog is given in SetUp.
const QString kForbidden = QString::fromUtf8(SDlgInput::kFileNameForbidden);

// One row of the CheckInput table: a label for the failure trace, the text, the length limit (-1
// for none), whether empty is allowed, and the expected error and tip.
struct InputCase {
    const char* what;
    QString text;
    int maxLength;
    bool allowEmpty;
    Error error;
    QString tip;
};

// The rows fix the order of the checks. Text is trimmed first, so blanks alone count as empty.
// Emptiness is checked next, then length, then characters, so "a:bcdefghij" (eleven characters,
// one a colon) fails as too long. Length counts characters, so nine Chinese characters fit a limit
// of nine.
TEST(InputCheck, OrderAndTexts) {
    const QString forbiddenTip = QStringLiteral("不能包含字符“\\:/*?\"<>|”");
    const InputCase cases[] = {
        {"blanks only", QStringLiteral("   "), 9, false, Error::kEmpty, QStringLiteral("输入文本不能为空！")},
        {"empty", QString(), -1, false, Error::kEmpty, QStringLiteral("输入文本不能为空！")},
        {"empty allowed", QString(), 9, true, Error::kNone, QString()},
        {"ten for nine", QStringLiteral("0123456789"), 9, false, Error::kTooLong,
         QStringLiteral("输入的字符个数大于9！")},
        {"nine Chinese", QStringLiteral("我的音效列表一二三"), 9, false, Error::kNone, QString()},
        {"trimmed before counting", QStringLiteral("  123456789  "), 9, false, Error::kNone, QString()},
        {"no limit", QString(40, QLatin1Char('x')), -1, false, Error::kNone, QString()},
        {"length before characters", QStringLiteral("a:bcdefghij"), 9, false, Error::kTooLong,
         QStringLiteral("输入的字符个数大于9！")},
        {"colon", QStringLiteral("a:b"), 9, false, Error::kForbiddenChar, forbiddenTip},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SDlgInput::Check check = SDlgInput::CheckInput(c.text, c.allowEmpty, c.maxLength, kForbidden);
        EXPECT_EQ(check.error, c.error);
        EXPECT_EQ(check.tip, c.tip);
    }
}

// Each character is appended to "ab", so the text stays under the limit and only the character
// check can fail. This error's tip offset is (25, 15). A text with a space, dash, underscore and
// dot passes.
TEST(InputCheck, EveryFileNameCharacterIsRefused) {
    ASSERT_EQ(kForbidden.size(), 9);
    for (const QChar c : kForbidden) {
        const auto check = SDlgInput::CheckInput(QStringLiteral("ab") + c, false, 9, kForbidden);
        EXPECT_EQ(check.error, Error::kForbiddenChar) << int(c.unicode());
        EXPECT_EQ(check.tipOffset, QPoint(25, 15));
    }
    EXPECT_EQ(SDlgInput::CheckInput(QStringLiteral("a b-c_d.e"), false, 9, kForbidden).error, Error::kNone);
}

class InputDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dlg.SetMaxLength(9);
        dlg.SetForbiddenChars(kForbidden);
        dlg.SetText(QStringLiteral("列表"));
        dlg.show();
    }
    // Sets the edit's text and clicks the button named "btnOK", so validation runs through the
    // button's click.
    void Submit(const QString& text) {
        dlg.Edit()->setText(text);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    }
    SDlgInput dlg;
};

TEST_F(InputDialogTest, OpensWithTitleAndSelectedText) {
    EXPECT_EQ(dlg.Title(), QStringLiteral("请输入列表名称"));
    EXPECT_EQ(dlg.Edit()->selectedText(), QStringLiteral("列表"));
}

// A refused submit keeps the dialog shown with no accepted result. Its tip names the limit, hangs
// from its bottom-left corner at (50, 15) in the edit's coordinates mapped to the screen, and
// lasts 2000 ms.
TEST_F(InputDialogTest, TooLongStaysOpenWithTipAboveTheEdit) {
    Submit(QStringLiteral("0123456789"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    ui::CTipWnd* tip = ui::CTipWnd::Current();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Text(), QStringLiteral("输入的字符个数大于9！"));
    EXPECT_EQ(tip->Anchor(), dlg.Edit()->mapToGlobal(QPoint(50, 15)));
    EXPECT_EQ(tip->Mode(), ui::CTipWnd::AnchorMode::kBottomLeft);
    EXPECT_EQ(tip->DurationMs(), 2000);
}

// The returned text loses its surrounding blanks, matching the trim used by the check.
TEST_F(InputDialogTest, ValidTextClosesWithOkTrimmed) {
    Submit(QStringLiteral("  新列表 "));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Text(), QStringLiteral("新列表"));
}

// Both buttons are tried on one dialog, so it is shown again before each click; either must hide
// it with Rejected.
TEST_F(InputDialogTest, CancelAndCloseReject) {
    for (const char* name : {"btnCancel", "btn_close"}) {
        dlg.show();
        QTest::mouseClick(dlg.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible()) << name;
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << name;
    }
}

struct HotKeyCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers mods;
    uint32_t value;
    const char* text;
};

// The expected values keep the modifier bits above the low 16 bits that hold the key code. Ctrl+A
// is 0x20041 (modifiers 0x2, key 0x41); Alt+F5 and Shift+Page Down show Alt as 0x1 and Shift as
// 0x4. The keypad flag adds no modifier bit but picks its own key code, 0x65 for number pad 5. A
// shifted "!" maps back to its digit key. Each value is decoded again and turned into text,
// checking the round trip.
TEST(HotKeyEncoding, QtKeysToValue) {
    const HotKeyCase cases[] = {
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, 0x20041, "Ctrl+A"},
        {"Alt+F5", Qt::Key_F5, Qt::AltModifier, 0x10074, "Alt+F5"},
        {"Ctrl+Shift+1 (arrives as !)", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 0x60031,
         "Ctrl+Shift+1"},
        {"Ctrl+Alt+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 0x7005A,
         "Ctrl+Alt+Shift+Z"},
        {"number pad 5", Qt::Key_5, Qt::KeypadModifier, 0x65, "Num 5"},
        {"number pad +", Qt::Key_Plus, Qt::KeypadModifier | Qt::AltModifier, 0x1006B, "Alt+Num +"},
        {"main keyboard =", Qt::Key_Equal, Qt::ControlModifier, 0x200BB, "Ctrl+="},
        {"Page Down", Qt::Key_PageDown, Qt::ShiftModifier, 0x40022, "Shift+Page Down"},
        {"F12", Qt::Key_F12, Qt::NoModifier, 0x7B, "F12"},
    };
    for (const HotKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t vk = ui::HotKey::VirtualKeyFromQt(c.key, c.mods);
        const uint32_t value = ui::HotKey::Encode(ui::HotKey::ModifiersFromQt(c.mods), vk);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ui::HotKey::Text(ui::HotKey::Modifiers(value), ui::HotKey::VirtualKey(value)),
                  QString::fromLatin1(c.text));
    }
}

// The optional out-flag reports a number-pad key code: 0x69 sets it, while 'Q' and Return clear
// it. An unknown code gives Key_unknown, and a modifier key pressed alone maps to key code 0.
TEST(HotKeyEncoding, VirtualKeysMapBackToQtKeys) {
    bool keypad = true;
    EXPECT_EQ(ui::HotKey::QtKeyFromVirtualKey('Q', &keypad), int(Qt::Key_Q));
    EXPECT_FALSE(keypad);
    EXPECT_EQ(ui::HotKey::QtKeyFromVirtualKey(0x69, &keypad), int(Qt::Key_9));
    EXPECT_TRUE(keypad);
    EXPECT_EQ(ui::HotKey::QtKeyFromVirtualKey(0x87), int(Qt::Key_F24));
    EXPECT_EQ(ui::HotKey::QtKeyFromVirtualKey(0xBB), int(Qt::Key_Equal));
    EXPECT_EQ(ui::HotKey::QtKeyFromVirtualKey(0x0D, &keypad), int(Qt::Key_Return));
    EXPECT_FALSE(keypad);
    EXPECT_EQ(ui::HotKey::QtKeyFromVirtualKey(0xFF), int(Qt::Key_unknown));
    EXPECT_EQ(ui::HotKey::VirtualKeyFromQt(Qt::Key_Control, Qt::ControlModifier), 0);
    EXPECT_EQ(ui::HotKey::QtModifiers(ui::HotKey::kModAlt | ui::HotKey::kModShift),
              Qt::AltModifier | Qt::ShiftModifier);
}

// The starting value 0x20041 is shown as Ctrl+A. Typing Alt+Shift+F2 replaces it, and OK returns
// 0x50071: modifiers 0x5 (Alt 0x1 plus Shift 0x4) over key 0x71. Input methods are off, so key
// presses reach the control as keys.
TEST(HotKeyDialog, ShowsTheGivenKeyAndReturnsTheTypedOne) {
    ui::SInputHotKeyDlg dlg(QStringLiteral("LAYOUT:XML_HOTKEYDLG"), 0x20041, QStringLiteral("设置快捷键"));
    dlg.show();
    ui::SHotKeyCtrl* ctrl = dlg.findChild<ui::SHotKeyCtrl*>(QStringLiteral("txt_hotkey_input"));
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->text(), QStringLiteral("Ctrl+A"));
    EXPECT_FALSE(ctrl->testAttribute(Qt::WA_InputMethodEnabled));
    QTest::keyClick(ctrl, Qt::Key_F2, Qt::AltModifier | Qt::ShiftModifier);
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.HotKeyValue(), 0x50071u);
    EXPECT_EQ(dlg.HotKeyText(), QStringLiteral("Alt+Shift+F2"));
}

// A modifier pressed alone shows with a trailing plus and key code 0. Backspace clears both the
// text and the modifiers.
TEST(HotKeyDialog, ModifiersAloneAndClearing) {
    ui::SHotKeyCtrl ctrl;
    ctl_test::Key(&ctrl, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(ctrl.text(), QStringLiteral("Ctrl+"));
    EXPECT_EQ(ctrl.VirtualKey(), 0);
    QTest::keyClick(&ctrl, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ctrl.text(), QStringLiteral("Ctrl+K"));
    QTest::keyClick(&ctrl, Qt::Key_Backspace);
    EXPECT_TRUE(ctrl.text().isEmpty());
    EXPECT_EQ(ctrl.Modifiers(), 0);
}

TEST(HotKeyDialog, EmptyTitleIsHidden) {
    ui::SInputHotKeyDlg dlg(QStringLiteral("LAYOUT:XML_HOTKEYDLG"), 0, QString());
    dlg.show();
    EXPECT_FALSE(dlg.TitleLabel()->isVisible());
}

}  // namespace
