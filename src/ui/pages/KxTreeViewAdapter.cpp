/*
 * Mirrors the CTreeData tree onto a two-level QTreeWidget, with lists at the top and their effects
 * below. Each item stores its node pointer under kNodeRole, and each node keeps its item in
 * viewItem, so ItemOf and NodeOf convert both ways without a search. m_building is raised whenever
 * the adapter itself expands or collapses items. That way the expand and collapse handlers save
 * only the user's changes. A change to a node is followed by RefreshItem and Save.
 */
#include "ui/pages/KxTreeViewAdapter.h"

#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include "core/base/Log.h"
#include "ui/controls/CTipWnd.h"
#include "ui/pages/EventHandlerEffect.h"

namespace k9 {

namespace {

const QColor kActive(QStringLiteral("#21b8bc"));
const QString kActiveName = QStringLiteral("#21b8bc");
const QString kClearName = QStringLiteral("#ffffff00");
const QString kHoverName = QStringLiteral("#37383e");

}  // namespace

CKxTreeViewAdapter::CKxTreeViewAdapter(QTreeWidget* tree, CEventHandlerEffect* page, QWidget* mainWindow,
                                       QString listFile, EffectListFolders folders, QObject* parent)
    : QObject(parent),
      m_tree(tree),
      m_page(page),
      m_main(mainWindow),
      m_listFile(std::move(listFile)),
      m_folders(std::move(folders)),
      m_root(QStringLiteral("Effect"), QStringLiteral("*.dteff")) {
    QString error;
    // A failed load is only logged; the view is still built from m_root as it stands.
    if (!LoadEffectList(m_listFile, m_root, m_folders, &error)) {
        K9_FAIL("effect list %s not read: %s", qPrintable(m_listFile), qPrintable(error));
    }
    if (!m_tree) return;
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // OnDoubleClick toggles lists itself; if Qt also expanded on a double click, a list would
    // toggle twice.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item:hover { background: %1; }").arg(kHoverName));
    BuildView();
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnDoubleClick(NodeOf(item)); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = m_tree->itemAt(pos);
        ShowMenu(NodeOf(item), m_tree->viewport()->mapToGlobal(pos));
    });
    // Saves only when a list's collapsed state really changes and m_building is clear, so
    // restoring states in BuildView or ExpandList writes nothing.
    auto onToggle = [this](QTreeWidgetItem* item, bool collapsed) {
        CTreeData* node = NodeOf(item);
        if (m_building || !node || !node->IsList() || node->collapsed == collapsed) return;
        node->collapsed = collapsed;
        Save();
    };
    connect(m_tree, &QTreeWidget::itemExpanded, this, [onToggle](QTreeWidgetItem* i) { onToggle(i, false); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [onToggle](QTreeWidgetItem* i) { onToggle(i, true); });
}

QTreeWidget* CKxTreeViewAdapter::Tree() const { return m_tree; }

CKxTreeViewAdapter::~CKxTreeViewAdapter() {
    // The items hold pointers into m_root, which is destroyed right after this body; clearing
    // first leaves no item pointing at a freed node.
    if (m_tree) m_tree->clear();
}

void CKxTreeViewAdapter::BuildView() {
    m_building = true;
    m_tree->clear();
    for (int i = 0; i < m_root.ChildCount(); ++i) {
        CTreeData* list = m_root.Child(i);
        QTreeWidgetItem* item = AddItem(list, nullptr, i);
        for (int k = 0; k < list->ChildCount(); ++k) AddItem(list->Child(k), item, k);
        item->setExpanded(!list->collapsed);
    }
    m_building = false;
}

QTreeWidgetItem* CKxTreeViewAdapter::AddItem(CTreeData* node, QTreeWidgetItem* parent, int index) {
    // Insertion hands the item to the tree. The two-way link set here is what ItemOf, NodeOf and
    // RefreshItem rely on.
    auto* item = new QTreeWidgetItem;
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
    node->viewItem = item;
    if (parent) {
        parent->insertChild(index, item);
    } else {
        m_tree->insertTopLevelItem(index, item);
    }
    RefreshItem(node);
    return item;
}

QTreeWidgetItem* CKxTreeViewAdapter::ItemOf(const CTreeData* node) const {
    return node ? static_cast<QTreeWidgetItem*>(node->viewItem) : nullptr;
}

CTreeData* CKxTreeViewAdapter::NodeOf(const QTreeWidgetItem* item) const {
    return item ? static_cast<CTreeData*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

void CKxTreeViewAdapter::RefreshItem(CTreeData* node) {
    QTreeWidgetItem* item = ItemOf(node);
    if (!item) return;
    // A list "Rock" holding 3 effects reads "Rock [3]", while an effect shows only its name. The
    // tooltip repeats the text.
    const QString text = node->IsList()
                             ? QStringLiteral("%1 [%2]").arg(node->GetName()).arg(node->ChildCount())
                             : node->GetName();
    item->setText(0, text);
    item->setToolTip(0, text);
    const bool active = !node->IsList() && node->active;
    item->setData(0, kColorNormalRole, active ? kActiveName : kClearName);
    item->setData(0, kColorSelectedRole, active ? kActiveName : kClearName);
    item->setData(0, kColorHoverRole, active ? kActiveName : kHoverName);
    item->setBackground(0, active ? QBrush(kActive) : QBrush(Qt::transparent));
}

CTreeData* CKxTreeViewAdapter::MarkActiveEffect(const QString& path) {
    // The nodes whose mark changed come back through `previous` and the return value; only their
    // items are redrawn.
    std::vector<CTreeData*> previous;
    CTreeData* marked = MarkActive(m_root, path, &previous);
    for (CTreeData* node : previous) RefreshItem(node);
    if (marked) RefreshItem(marked);
    return marked;
}

bool CKxTreeViewAdapter::Save() {
    QString error;
    if (!SaveEffectList(m_listFile, m_root, &error)) {
        K9_FAIL("effect list %s not written: %s", qPrintable(m_listFile), qPrintable(error));
        return false;
    }
    return true;
}

// The anchor is the item row's horizontal centre at the mouse's height, in main-window
// coordinates. Later tips from ShowTip and from the page reuse it.
void CKxTreeViewAdapter::SetTipAnchorAt(CTreeData* node) {
    QTreeWidgetItem* item = ItemOf(node);
    if (!m_tree || !m_main || !item) return;
    const QRect r = m_tree->visualItemRect(item);
    const QPoint centre = m_tree->viewport()->mapTo(m_main, QPoint(r.center().x(), 0));
    m_tipAnchor = QPoint(centre.x(), m_main->mapFromGlobal(QCursor::pos()).y());
}

void CKxTreeViewAdapter::ShowTip(const QString& text) {
    if (!m_main) return;
    const QPoint global = m_main->mapToGlobal(m_tipAnchor);
    ui::CTipWnd::ShowTip(global.x(), global.y(), text, kTipMs);
}

void CKxTreeViewAdapter::ExpandList(CTreeData* list) {
    list->collapsed = false;
    // Raising m_building keeps itemExpanded from saving; the import commands save once themselves
    // afterwards.
    m_building = true;
    if (QTreeWidgetItem* item = ItemOf(list)) item->setExpanded(true);
    m_building = false;
}

void CKxTreeViewAdapter::OnDoubleClick(CTreeData* node) {
    if (!node) return;
    SetTipAnchorAt(node);
    if (node->IsList()) {
        node->collapsed = !node->collapsed;
        m_building = true;
        if (QTreeWidgetItem* item = ItemOf(node)) item->setExpanded(!node->collapsed);
        m_building = false;
        Save();
        return;
    }
    if (node->active) return;
    const QString path = node->GetPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        ShowTip(tr("音效文件不存在"));
        return;
    }
    if (m_page) {
        // The page gets the same anchor so that its own tips appear at the item. A false return
        // shows a failure tip naming the effect.
        m_page->SetTipAnchor(m_tipAnchor.x(), m_tipAnchor.y());
        if (!m_page->UseEffectFile(node->GetName(), path))
            ShowTip(tr("%1音效使用失败!").arg(node->GetName()));
    }
}

}  // namespace k9
