#pragma once
// CKxTreeViewAdapter: the user's effect lists on the tree "trctl_kx_eff_list" of the effects page.
// The tree of CTreeData nodes in memory is the authority; the list file is read once at
// construction and rewritten after every change. Lists show "%s [%d]" (name, number of effects),
// effects their name; the active effect (the card's current effect file) is drawn in "#21b8bc".
//
// Right-clicking a list offers 210–214 (new, delete, rename, import a folder, import files),
// right-clicking an effect 215 (remove) and 102 ▸ 200–202 (copy into a custom slot of the card); a
// double click uses an effect or opens/closes a list. Right-clicking the empty tree offers 210, so an
// empty tree can get its first list.
//
// The folder and file dialogs and the yes/no questions go through replaceable functions so that
// tests can answer them. UI thread only; the page and the tree must outlive the adapter.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/model/EffectList.h"
#include "core/model/TreeData.h"
#include "ui/pages/IEffectTree.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace k9 {

class CEventHandlerEffect;

class CKxTreeViewAdapter : public QObject, public IEffectTree {
    Q_OBJECT
  public:
    enum Command : int {
        kCmdSaveToDevice = 102,
        kCmdSlot1 = 200,
        kCmdSlot3 = 202,
        kCmdNewList = 210,
        kCmdDeleteList = 211,
        kCmdRename = 212,
        kCmdImportFolder = 213,
        kCmdImportFiles = 214,
        kCmdRemoveEffect = 215,
    };
    // The item colours (normal, selected, hover) are kept on each item under these roles.
    enum Role : int { kColorNormalRole = Qt::UserRole + 1, kColorSelectedRole, kColorHoverRole, kNodeRole };
    static constexpr int kNewListMax = 9;
    static constexpr int kRenameMax = 11;
    static constexpr int kTipMs = 2000;

    struct Hooks {
        std::function<QString(QWidget* parent)> chooseFolder;
        std::function<QStringList(QWidget* parent)> chooseFiles;
        // True for OK/Yes.
        std::function<bool(QWidget* parent, const QString& text)> confirm;
    };

    // Loads `listFile` into the tree (`folders` say where missing effect files are looked for).
    CKxTreeViewAdapter(QTreeWidget* tree, CEventHandlerEffect* page, QWidget* mainWindow, QString listFile,
                       EffectListFolders folders, QObject* parent = nullptr);
    ~CKxTreeViewAdapter() override;

    // Tests and the application replace the dialogs (an empty function keeps the real one).
    static void SetHooks(Hooks hooks);

    void MarkEffectFile(const QString& path) override { MarkActiveEffect(path); }
    CTreeData* MarkActiveEffect(const QString& path);

    CTreeRoot& Root() { return m_root; }
    QTreeWidget* Tree() const;
    const QString& ListFile() const { return m_listFile; }
    QTreeWidgetItem* ItemOf(const CTreeData* node) const;
    CTreeData* NodeOf(const QTreeWidgetItem* item) const;

    // The menu of `node` (a list or an effect; null for the empty tree), as it opens.
    std::unique_ptr<QMenu> CreateMenu(CTreeData* node);
    void ShowMenu(CTreeData* node, const QPoint& globalPos);
    void OnCommand(int id, CTreeData* node);
    void OnDoubleClick(CTreeData* node);

    // The commands, callable one by one.
    void NewList(CTreeData* after);
    void DeleteList(CTreeData* list);
    void Rename(CTreeData* node);
    void ImportFolder(CTreeData* list, const QString& folder);
    void ImportFiles(CTreeData* list, const QStringList& files);
    void RemoveEffect(CTreeData* effect);
    void SaveToDevice(CTreeData* effect, int slot);
    bool Save();

  private:
    void BuildView();
    QTreeWidgetItem* AddItem(CTreeData* node, QTreeWidgetItem* parent, int index);
    void RefreshItem(CTreeData* node);
    void SetTipAnchorAt(CTreeData* node);
    void ShowTip(const QString& text);
    void ExpandList(CTreeData* list);
    QString AskText(const QString& text, int maxLength, bool* ok);

    QPointer<QTreeWidget> m_tree;
    CEventHandlerEffect* m_page;
    QPointer<QWidget> m_main;
    QString m_listFile;
    EffectListFolders m_folders;
    CTreeRoot m_root;
    QPoint m_tipAnchor;  // main-window client coordinates
    bool m_building = false;
};

}  // namespace k9
