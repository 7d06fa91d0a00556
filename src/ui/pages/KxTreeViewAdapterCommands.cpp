// The menus and commands of the effect list tree.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

#include "core/base/Log.h"
#include "ui/controls/AppMessageBox.h"
#include "ui/controls/SDlgInput.h"
#include "ui/pages/EventHandlerEffect.h"
#include "ui/pages/KxTreeViewAdapter.h"

namespace k9 {

namespace {

// A list with this name is protected: DeleteList refuses it after the confirmation, and Rename
// refuses it before asking for a name.
const QString kDefaultList = QStringLiteral("默认列表");

// One function-local set of hooks is shared by every adapter and replaced whole by SetHooks. Each
// empty member falls back to the real dialog.
CKxTreeViewAdapter::Hooks& TheHooks() {
    static CKxTreeViewAdapter::Hooks hooks;
    return hooks;
}

// Uses the class's context so the strings that CreateMenu marks with QT_TRANSLATE_NOOP under that
// same context are found.
QString Tr(const char* text) { return QCoreApplication::translate("k9::CKxTreeViewAdapter", text); }

QString ChooseFolder(QWidget* parent) {
    if (TheHooks().chooseFolder) return TheHooks().chooseFolder(parent);
    return QFileDialog::getExistingDirectory(parent, Tr("请选择文件夹"));
}

QStringList ChooseFiles(QWidget* parent) {
    if (TheHooks().chooseFiles) return TheHooks().chooseFiles(parent);
    const QString filter = QStringLiteral("%1(%2)").arg(Tr("音效文件"), QStringLiteral("*.dteff"));
    return QFileDialog::getOpenFileNames(parent, Tr("请选择一个或多个音效文件"), QString(), filter);
}

bool Confirm(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons) {
    if (TheHooks().confirm) return TheHooks().confirm(parent, text);
    // The affirmative button is Yes when offered, else Ok, so both Ok|Cancel and Yes|No work; any
    // other answer is false. A hook ignores the button set.
    const auto yes = buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    return QMessageBox::question(parent, Tr("提示"), text, buttons) == yes;
}

QAction* AddCommand(QMenu* menu, int id, const char* text) {
    QAction* a = menu->addAction(Tr(text));
    a->setData(id);
    return a;
}

}  // namespace

void CKxTreeViewAdapter::SetHooks(Hooks hooks) { TheHooks() = std::move(hooks); }

std::unique_ptr<QMenu> CKxTreeViewAdapter::CreateMenu(CTreeData* node) {
    auto menu = std::make_unique<QMenu>(m_tree);
    // A null node is the empty tree area, where only a new list can be made; NewList then appends
    // at the end.
    if (!node) {
        menu->setObjectName(QStringLiteral("menu_effect_root"));
        AddCommand(menu.get(), kCmdNewList, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "新建列表"));
    } else if (node->IsList()) {
        menu->setObjectName(QStringLiteral("menu_effect_root"));
        AddCommand(menu.get(), kCmdNewList, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "新建列表"));
        AddCommand(menu.get(), kCmdDeleteList, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "删除列表"));
        AddCommand(menu.get(), kCmdRename, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "重命名"));
        QMenu* import = menu->addMenu(Tr(QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "导入音效")));
        AddCommand(import, kCmdImportFolder, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "从文件夹导入"));
        AddCommand(import, kCmdImportFiles, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "导入音效文件"));
    } else {
        menu->setObjectName(QStringLiteral("menu_effect"));
        QMenu* save = menu->addMenu(Tr(QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "保存到设备")));
        save->menuAction()->setData(int(kCmdSaveToDevice));
        AddCommand(save, kCmdSlot1, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "自定义Ⅰ"));
        // 201 is the middle slot; OnCommand maps 200–202 to slots 1–3.
        AddCommand(save, kCmdSlot1 + 1, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "自定义Ⅱ"));
        AddCommand(save, kCmdSlot3, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "自定义Ⅲ"));
        AddCommand(menu.get(), kCmdRemoveEffect, QT_TRANSLATE_NOOP("k9::CKxTreeViewAdapter", "移除音效"));
    }
    return menu;
}

void CKxTreeViewAdapter::ShowMenu(CTreeData* node, const QPoint& globalPos) {
    if (node) SetTipAnchorAt(node);
    std::unique_ptr<QMenu> menu = CreateMenu(node);
    // exec blocks until the menu closes; a dismissed menu returns null, so nothing runs, and the
    // unique_ptr deletes the menu on return.
    QAction* chosen = menu->exec(globalPos);
    if (chosen && chosen->data().isValid()) OnCommand(chosen->data().toInt(), node);
}

void CKxTreeViewAdapter::OnCommand(int id, CTreeData* node) {
    if (id >= kCmdSlot1 && id <= kCmdSlot3) {
        SaveToDevice(node, id - kCmdSlot1 + 1);
        return;
    }
    switch (id) {
        case kCmdNewList:
            NewList(node);
            break;
        case kCmdDeleteList:
            DeleteList(node);
            break;
        case kCmdRename:
            Rename(node);
            break;
        case kCmdImportFolder:
            if (node && node->IsList()) {
                // The dialog stays here so ImportFolder can be called without one; a cancelled
                // dialog gives an empty string and imports nothing.
                const QString folder = ChooseFolder(m_main);
                if (!folder.isEmpty()) ImportFolder(node, folder);
            }
            break;
        case kCmdImportFiles:
            if (node && node->IsList()) {
                const QStringList files = ChooseFiles(m_main);
                if (!files.isEmpty()) ImportFiles(node, files);
            }
            break;
        case kCmdRemoveEffect:
            RemoveEffect(node);
            break;
        default:
            break;
    }
}

QString CKxTreeViewAdapter::AskText(const QString& text, int maxLength, bool* ok) {
    // The dialog is modal to the main window and limits the name's length and forbidden
    // characters. The text comes back even on cancel, so callers test ok first.
    ui::SDlgInput dlg(m_main);
    dlg.SetText(text);
    dlg.SetMaxLength(maxLength);
    dlg.SetForbiddenChars(QString::fromLatin1(ui::SDlgInput::kFileNameForbidden));
    *ok = dlg.exec() == QDialog::Accepted;
    return dlg.Text();
}

void CKxTreeViewAdapter::NewList(CTreeData* after) {
    bool ok = false;
    const QString name = AskText(QString(), kNewListMax, &ok);
    if (!ok) return;
    if (m_root.FindList(name)) {
        AppMessageBox(m_main, tr("创建列表失败，已经存在同名的列表！"));
        return;
    }
    // Right after the right-clicked list (or the list of a right-clicked effect); at the end otherwise.
    CTreeData* anchor = after && !after->IsList() ? after->Parent() : after;
    // Right-clicking an effect of the list at index 2 inserts at 3. Right-clicking the empty tree
    // with 4 lists inserts at 4, the end.
    const int index = anchor ? m_root.IndexOf(anchor) + 1 : m_root.ChildCount();
    auto list = std::make_unique<CTreeData>();
    list->SetName(name);
    CTreeData* node = m_root.Insert(index, std::move(list));
    // The item goes in at the node's own index, so view order matches model order.
    if (m_tree) AddItem(node, nullptr, m_root.IndexOf(node));
    Save();
}

void CKxTreeViewAdapter::DeleteList(CTreeData* list) {
    if (!list || !list->IsList()) return;
    // The question comes before the default-list check, so the refusal tip appears only after the
    // user agreed.
    if (!Confirm(m_main, tr("是否移除\"%1\"列表？").arg(list->GetName()),
                 QMessageBox::Ok | QMessageBox::Cancel)) {
        return;
    }
    if (list->GetName() == kDefaultList) {
        ShowTip(tr("不能删除默认列表"));
        return;
    }
    // The item is deleted first, while list->viewItem is still readable; the node goes afterwards.
    delete ItemOf(list);
    delete list;
    Save();
}

void CKxTreeViewAdapter::Rename(CTreeData* node) {
    if (!node) return;
    if (node->IsList() && node->GetName() == kDefaultList) {
        ShowTip(tr("不能重命名默认列表！"));
        return;
    }
    bool ok = false;
    const QString name = AskText(node->GetName(), kRenameMax, &ok);
    // Cancel, or an unchanged name, leaves everything as it was, without saving.
    if (!ok || name == node->GetName()) return;
    if (node->IsList()) {
        // Only list names must be unique; an effect may take any name the dialog allows.
        CTreeData* same = m_root.FindList(name);
        // A change of letter case only is a rename of the list itself.
        if (same && same != node) {
            AppMessageBox(m_main, tr("列表重命名失败，已经存在同名的列表！"));
            return;
        }
    }
    node->SetName(name);
    RefreshItem(node);
    Save();
}

void CKxTreeViewAdapter::ImportFolder(CTreeData* list, const QString& folder) {
    if (!list || !list->IsList()) return;
    const std::vector<EffectPrj> found = CollectFolder(folder, m_root.Pattern());
    const int before = list->ChildCount();
    // Children from `before` on are the ones the merge added, so only they get items. A list of 5
    // that takes 3 new effects gets items at 5, 6 and 7. result.skipped counts the effects already
    // present.
    const ImportResult result = MergeIntoList(m_root, *list, found);
    if (QTreeWidgetItem* item = ItemOf(list)) {
        for (int i = before; i < list->ChildCount(); ++i) AddItem(list->Child(i), item, i);
    }
    // This refreshes the list's count, opens the list and saves before any message box blocks.
    RefreshItem(list);
    ExpandList(list);
    Save();
    if (result.skipped > 0) {
        AppMessageBox(
            m_main,
            tr("以下%1项已经存在列表中，不能重复添加：%2").arg(result.skipped).arg(result.skippedNames));
    }
}

void CKxTreeViewAdapter::ImportFiles(CTreeData* list, const QStringList& files) {
    if (!list || !list->IsList()) return;
    std::vector<EffectPrj> effects;
    // cleanPath folds "." and ".." segments, so one file reached by different spellings gives one
    // path.
    for (const QString& file : files) effects.push_back(EffectFromFile(QDir::cleanPath(file)));
    const int before = list->ChildCount();
    const ImportResult result = MergeIntoList(m_root, *list, effects);
    if (QTreeWidgetItem* item = ItemOf(list)) {
        for (int i = before; i < list->ChildCount(); ++i) AddItem(list->Child(i), item, i);
    }
    RefreshItem(list);
    ExpandList(list);
    Save();
    if (result.skipped > 0) {
        AppMessageBox(m_main, tr("以下音效已经存在当前的列表中，不能重复添加：") + result.skippedNames);
    }
}

void CKxTreeViewAdapter::RemoveEffect(CTreeData* effect) {
    if (!effect || effect->IsList()) return;
    // The parent pointer is read before the node is deleted, so the list's count can still be
    // refreshed.
    if (!Confirm(m_main, tr("是否移除该音效"), QMessageBox::Yes | QMessageBox::No)) return;
    CTreeData* list = effect->Parent();
    delete ItemOf(effect);
    delete effect;
    if (list) RefreshItem(list);
    Save();
}

void CKxTreeViewAdapter::SaveToDevice(CTreeData* effect, int slot) {
    if (!effect || effect->IsList()) return;
    const QString path = effect->GetPath();
    // No separate empty-path test is needed: QFileInfo::exists is false for an empty path.
    if (!QFileInfo::exists(path)) {
        ShowTip(tr("音效文件不存在"));
        return;
    }
    if (!m_page) return;
    // The anchor left by ShowMenu's SetTipAnchorAt lets the page place its tips at the item.
    m_page->SetTipAnchor(m_tipAnchor.x(), m_tipAnchor.y());
    if (!m_page->SaveEffectFileToDevice(slot, effect->GetName(), path)) {
        ShowTip(tr("保存%1音效失败!").arg(effect->GetName()));
    }
}

}  // namespace k9
