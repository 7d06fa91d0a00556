// The save-preset and save-effect dialogs: their forms, the refusals that keep them open, and the
// slots they save into.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/pages/PageRig.h"
#include "ui/pages/DlgSaveEffect.h"
#include "ui/pages/DlgSavePreset.h"

namespace k9::test {
namespace {

// Drives the save dialogs without exec(). Refusals are read from m_messages, and saves from the
// workspace's effect and preset lists.
class SaveDialogs : public PageRig {
  protected:
    // Fills the form and presses "btnOK" on a dialog that was not exec'd; true when it accepted.
    template <class D>
    bool Submit(D& dlg, int slot, const QString& name) {
        dlg.SlotCombo()->setCurrentIndex(slot);
        dlg.NameEdit()->setText(name);
        // The result is reset so that only this click can produce Accepted. A refusal leaves it at
        // 0.
        dlg.setResult(0);
        dlg.OkButton()->click();
        return dlg.result() == QDialog::Accepted;
    }
};

// Fifteen slots, nothing preselected, names capped at 12 characters, and the close and OK buttons
// carry control ids 2 and 1.
TEST_F(SaveDialogs, SaveEffectFormOffersFifteenSlotsAndNoSelection) {
    CDlgSaveEffect dlg(m_ws);
    EXPECT_EQ(dlg.TitleLabel()->text(), QStringLiteral("保存音效"));
    ASSERT_EQ(dlg.SlotCombo()->count(), 15);
    EXPECT_EQ(dlg.SlotCombo()->itemText(0), QStringLiteral("自定义1"));
    EXPECT_EQ(dlg.SlotCombo()->itemText(14), QStringLiteral("自定义15"));
    EXPECT_EQ(dlg.SlotCombo()->currentIndex(), -1);
    EXPECT_EQ(dlg.NameEdit()->maxLength(), 12);
    EXPECT_EQ(dlg.SlotCombo()->objectName(), QStringLiteral("combo_save_to"));
    EXPECT_EQ(dlg.NameEdit()->objectName(), QStringLiteral("edit_name"));
    EXPECT_EQ(ui::ControlId(dlg.findChild<QPushButton*>(QStringLiteral("btn_close"))), 2);
    EXPECT_EQ(ui::ControlId(dlg.OkButton()), 1);
}

TEST_F(SaveDialogs, SavePresetFormNamesItsGroup) {
    const char* titles[] = {"保存预设-均衡", "保存预设-混响", "保存预设-变声"};
    // g runs over 1..3 and picks the title. Every group's form has four slots.
    for (int g = 1; g <= 3; ++g) {
        CDlgSavePreset dlg(m_ws, g);
        EXPECT_EQ(dlg.TitleLabel()->text(), QString::fromUtf8(titles[g - 1]));
        ASSERT_EQ(dlg.SlotCombo()->count(), 4);
        EXPECT_EQ(dlg.SlotCombo()->itemText(3), QStringLiteral("自定义4"));
        EXPECT_EQ(dlg.SlotCombo()->currentIndex(), -1);
        EXPECT_EQ(dlg.NameEdit()->maxLength(), 12);
    }
}

// One refused submission: combo index (-1 means nothing chosen), the typed name, and the single
// message expected.
struct Refusal {
    int slot;
    const char* name;
    const char* message;
};

TEST_F(SaveDialogs, SaveEffectRefusalsKeepTheDialogOpen) {
    const Refusal cases[] = {
        {-1, "名字", "请选择保存位置！"},
        {0, "", "音效名称不能为空！"},
        {4, " \t\u3000 ", "音效名称不能为空！"},
    };
    for (const Refusal& c : cases) {
        m_messages.clear();
        CDlgSaveEffect dlg(m_ws);
        EXPECT_FALSE(Submit(dlg, c.slot, QString::fromUtf8(c.name))) << c.message;
        EXPECT_EQ(m_messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(dlg.NameEdit()->text(), QString::fromUtf8(c.name));  // the input stays as typed
    }
    // After all the refusals, every custom effect is still marked empty.
    for (const auto& e : m_ws->MyCustomEffects()) EXPECT_EQ(e.empty, 1);
}

TEST_F(SaveDialogs, SaveEffectWithoutWorkspaceOrCardFails) {
    // A null workspace fails with the first message. The unplugged card fails with the second, and
    // effect 0 stays empty.
    CDlgSaveEffect none(nullptr);
    EXPECT_FALSE(Submit(none, 3, QStringLiteral("x")));
    m_sim->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return !m_ws->IsReady(); }));
    CDlgSaveEffect unplugged(m_ws);
    EXPECT_FALSE(Submit(unplugged, 3, QStringLiteral("x")));
    EXPECT_EQ(m_messages,
              QStringList({QStringLiteral("保存失败！"), QStringLiteral("您未连接设备，请先连接设备！")}));
    EXPECT_EQ(m_ws->MyCustomEffects()[0].empty, 1);
}

TEST_F(SaveDialogs, SaveEffectTargetsByComboIndex) {
    CDlgSaveEffect mine(m_ws);
    // The name is stored trimmed of its surrounding spaces.
    ASSERT_TRUE(Submit(mine, 3, QStringLiteral("  第四个  ")));  // "自定义4": my effect 0
    EXPECT_EQ(m_ws->MyCustomEffects()[0].Name(), QStringLiteral("第四个"));
    EXPECT_EQ(m_ws->MyCustomEffects()[0].slot, 3);
    CDlgSaveEffect last(m_ws);
    ASSERT_TRUE(Submit(last, 14, QStringLiteral("最后")));  // "自定义15": my effect 11
    EXPECT_EQ(m_ws->MyCustomEffects()[11].Name(), QStringLiteral("最后"));
    CDlgSaveEffect card(m_ws);
    // Combo index 1 writes to the card's list rather than to my effects, landing at
    // CardEffects()[10].
    ASSERT_TRUE(Submit(card, 1, QStringLiteral("卡上")));  // "自定义2": the card's custom effect 1
    EXPECT_EQ(m_ws->CardEffects()[10].Name(), QStringLiteral("卡上"));
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(SaveDialogs, SavePresetRefusalsAndSaveWithoutTheCard) {
    const Refusal cases[] = {
        {-1, "名字", "请选择预设的保存位置！"},
        {2, "   ", "预设名称不能为空！"},
    };
    for (const Refusal& c : cases) {
        m_messages.clear();
        CDlgSavePreset dlg(m_ws, 2);
        // Both preset refusals keep the dialog open and show exactly one message.
        EXPECT_FALSE(Submit(dlg, c.slot, QString::fromUtf8(c.name)));
        EXPECT_EQ(m_messages, QStringList{QString::fromUtf8(c.message)});
    }
    m_messages.clear();
    m_sim->UnplugNow();
    ASSERT_TRUE(WaitFor([&] { return !m_ws->IsReady(); }));
    CDlgSavePreset dlg(m_ws, 2);
    // Combo index 1 of group 2 lands at PresetList(2)[9], trimmed.
    ASSERT_TRUE(Submit(dlg, 1, QStringLiteral(" 大厅 ")));  // presets live on the computer
    EXPECT_EQ(m_ws->PresetList(2)[9].Name(), QStringLiteral("大厅"));
    // A null workspace refuses with the generic failure message only.
    CDlgSavePreset none(nullptr, 1);
    EXPECT_FALSE(Submit(none, 0, QStringLiteral("x")));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("保存失败！")});
}

TEST_F(SaveDialogs, CancelAndCloseSaveNothing) {
    for (const char* button : {"btnCancel", "btn_close"}) {
        CDlgSavePreset dlg(m_ws, 1);
        dlg.SlotCombo()->setCurrentIndex(0);
        dlg.NameEdit()->setText(QStringLiteral("不存"));
        // The result is preset to -1, so Rejected can only come from the button's click.
        dlg.setResult(-1);
        dlg.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << button;
    }
    // Neither dialog saved anything: the checked preset entry stays unnamed.
    EXPECT_TRUE(m_ws->PresetList(1)[7].Name().isEmpty());
}

}  // namespace
}  // namespace k9::test
