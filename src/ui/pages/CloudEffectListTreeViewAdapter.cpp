/*
 * Shows the workspace's cloud or downloaded effect records as a two-level tree of categories and
 * effects, and turns clicks and menu commands into downloads, uses and saves of those effects.
 * Build fills m_root from the workspace and then mirrors it into QTreeWidget items, with each item
 * and node pointing at the other. Clicks and commands set m_target and, for saves, m_pendingSlot.
 * Each node has at most one download in m_downloads, and its finish event completes the use or
 * save only while that node is still the target. Clear and the destructor stop downloads before
 * the nodes they name go.
 */
#include "ui/pages/CloudEffectListTreeViewAdapter.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidget>

#include "core/base/Log.h"
#include "core/cloud/CloudEffectDetailDownloader.h"
#include "core/cloud/CloudEvents.h"
#include "core/cloud/CloudFiles.h"
#include "core/cloud/CloudReplies.h"
#include "core/model/CloudEffectRecord.h"
#include "core/model/WorkSpace.h"
#include "ui/controls/CTipWnd.h"
#include "ui/pages/EventHandlerEffect.h"

namespace k9 {

namespace {

// Colour names as the layout states them (RGBA) and what they are on screen.
const QString kActiveName = QStringLiteral("#21b8bc");
// These names are stored in item roles for the layout; kActive and kGrey are the same colours as
// QColor, for the item's own brushes.
const QString kClearName = QStringLiteral("#ffffff00");
const QString kHoverName = QStringLiteral("#37383e");
const QString kWhiteName = QStringLiteral("#ffffffff");
const QString kGreyName = QStringLiteral("#808080ff");
const QColor kActive(0x21, 0xb8, 0xbc);
const QColor kGrey(0x80, 0x80, 0x80);

QString Tr(const char* text) {
    return QCoreApplication::translate("k9::CCloudEffectListTreeViewAdapter", text);
}

QAction* AddCommand(QMenu* menu, int id, const char* text) {
    QAction* a = menu->addAction(Tr(text));
    a->setData(id);
    return a;
}

// Node names keep the doubled "&" of the records; the text the user sees has it single.
QString ShownName(const CTreeData* node) { return cloud::UnescapeAmpersands(node->GetName()); }

// A downloaded record keeps its local path; the tree keeps the file name (either separator).
QString FileNameOf(const QString& path) {
    // The later of the two separators wins, so "a/b\c.dteff" gives "c.dteff", and a path with
    // neither comes back whole.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

}  // namespace

CCloudEffectListTreeViewAdapter::CCloudEffectListTreeViewAdapter(QTreeWidget* tree, CEventHandlerEffect* page,
                                                                 QWidget* mainWindow, CWorkSpace* workSpace,
                                                                 QString dataFolder, QObject* parent)
    : QObject(parent),
      m_tree(tree),
      m_page(page),
      m_main(mainWindow),
      m_ws(workSpace),
      m_dataFolder(std::move(dataFolder)),
      m_root(QStringLiteral("Cloud"), QStringLiteral("*.dteff")) {
    // Only effect detail downloads are handled here; other thread-finish events share this type.
    NotifyCenter::Instance().Subscribe<EventCommonThreadFinishEvent>(
        this, [this](const EventCommonThreadFinishEvent& e) {
            if (e.tag == EventCommonThreadFinishEvent::kEffectDetailTag) OnDownloadFinished(e);
        });
    // Without a tree the adapter still keeps its model, which Build fills before it needs any
    // items.
    if (!m_tree) return;
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Categories toggle on a single click in OnClick; letting a double-click expand them as well
    // would toggle them twice.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item:hover { background: %1; }").arg(kHoverName));
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OnClick(NodeOf(item)); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ShowMenu(NodeOf(m_tree->itemAt(pos)), m_tree->viewport()->mapToGlobal(pos));
    });
    // Keeps node->collapsed in step when the arrow changes a category, so the next click toggles
    // from the state on screen.
    auto onToggle = [this](QTreeWidgetItem* item, bool collapsed) {
        if (CTreeData* node = NodeOf(item)) {
            node->collapsed = collapsed;
            RefreshItem(node);
        }
    };
    connect(m_tree, &QTreeWidget::itemExpanded, this, [onToggle](QTreeWidgetItem* i) { onToggle(i, false); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [onToggle](QTreeWidgetItem* i) { onToggle(i, true); });
}

CCloudEffectListTreeViewAdapter::~CCloudEffectListTreeViewAdapter() {
    NotifyCenter::Instance().Unsubscribe(this);
    // Downloads stop before the items go, and the items go before m_root, whose nodes they point
    // to.
    StopDownloads();
    if (m_tree) m_tree->clear();
}

QTreeWidget* CCloudEffectListTreeViewAdapter::Tree() const { return m_tree; }

void CCloudEffectListTreeViewAdapter::StopDownloads() {
    // Stopped workers raise nothing, so no event can name a node that is about to go.
    for (auto& [node, worker] : m_downloads) worker->Stop(100);
    // Destroying the workers here leaves every node free to be removed.
    m_downloads.clear();
}

void CCloudEffectListTreeViewAdapter::Clear() {
    StopDownloads();
    // Target and pending slot would otherwise point at nodes about to be freed.
    m_target = nullptr;
    m_pendingSlot = -1;
    // Items go before the nodes, since each item holds a raw node pointer.
    if (m_tree) m_tree->clear();
    m_root.Clear();
}

void CCloudEffectListTreeViewAdapter::Build(int source) {
    Clear();
    if (!m_ws) return;
    const std::vector<CloudEffectRecord>& list =
        source == kCloudList ? m_ws->CloudEffects() : m_ws->DownloadedEffects();
    for (const CloudEffectRecord& record : list) {
        const QString categoryName = record.Category();
        CTreeData* category = nullptr;
        // Categories are found by exact name, in the order their first record appears.
        for (int i = 0; i < m_root.ChildCount() && !category; ++i) {
            if (m_root.Child(i)->GetName() == categoryName) category = m_root.Child(i);
        }
        const QString path = source == kCloudList ? record.Location() : FileNameOf(record.Location());
        if (!category) {
            auto node = std::make_unique<CTreeData>();
            node->SetName(categoryName);
            node->collapsed = false;  // a fresh list shows what it offers
            category = m_root.Append(std::move(node));
        } else if (source == kDownloadedList) {
            // The downloaded list keeps every download; the tree shows each effect once.
            bool seen = false;
            for (int i = 0; i < category->ChildCount() && !seen; ++i) {
                seen = category->Child(i)->GetPath() == path;
            }
            // Only the downloaded list is deduplicated, by path within its category, and the first
            // record wins.
            if (seen) continue;
        }
        EffectPrj effect(record.Name(), path);
        // For the cloud list the file on disk decides; the downloaded list trusts its record's
        // flag.
        const bool downloaded = source == kCloudList ? CCloudEffectDetailDownloader::IsDownloaded(
                                                           m_dataFolder, categoryName, path)
                                                     : record.downloaded != 0;
        effect.SetValues(kCloudKind, downloaded ? 1 : 0);
        category->AddEffect(effect);
    }
    if (!m_tree) return;
    // Items are made only after the whole model, so each category's count in its text is final.
    for (int i = 0; i < m_root.ChildCount(); ++i) {
        CTreeData* category = m_root.Child(i);
        QTreeWidgetItem* item = AddItem(category, nullptr);
        for (int k = 0; k < category->ChildCount(); ++k) AddItem(category->Child(k), item);
        // Follows the model's collapsed state, which is false for every category Build makes.
        item->setExpanded(!category->collapsed);
    }
}

QTreeWidgetItem* CCloudEffectListTreeViewAdapter::AddItem(CTreeData* node, QTreeWidgetItem* parent) {
    // The tree or the parent item takes ownership of the new item.
    auto* item = new QTreeWidgetItem;
    // The two pointers link node and item both ways for NodeOf and ItemOf; Clear drops both sides
    // together.
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
    node->viewItem = item;
    if (parent) {
        parent->addChild(item);
    } else {
        m_tree->addTopLevelItem(item);
    }
    // Text and colours are set at once, so a new item never shows blank.
    RefreshItem(node);
    return item;
}

QTreeWidgetItem* CCloudEffectListTreeViewAdapter::ItemOf(const CTreeData* node) const {
    return node ? static_cast<QTreeWidgetItem*>(node->viewItem) : nullptr;
}

CTreeData* CCloudEffectListTreeViewAdapter::NodeOf(const QTreeWidgetItem* item) const {
    return item ? static_cast<CTreeData*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

void CCloudEffectListTreeViewAdapter::RefreshItem(CTreeData* node) {
    QTreeWidgetItem* item = ItemOf(node);
    if (!item) return;
    // A category reads as its name and count, for example "Rock [3]"; an effect reads as its name
    // alone.
    const QString text = node->IsList()
                             ? QStringLiteral("%1 [%2]").arg(ShownName(node)).arg(node->ChildCount())
                             : ShownName(node);
    item->setText(0, text);
    item->setToolTip(0, text);
    // Categories are never drawn active; the role names are for the layout, and the brushes draw
    // the item directly.
    const bool active = !node->IsList() && node->active;
    item->setData(0, kColorNormalRole, active ? kActiveName : kClearName);
    item->setData(0, kColorSelectedRole, active ? kActiveName : kClearName);
    item->setData(0, kColorHoverRole, active ? kActiveName : kHoverName);
    item->setBackground(0, active ? QBrush(kActive) : QBrush(Qt::transparent));
    // Downloaded effects that are not in use get grey text; all others get white.
    const bool grey = !node->IsList() && !active && node->Effect() && node->Effect()->Value2() != 0;
    item->setData(0, kColorTextRole, grey ? kGreyName : kWhiteName);
    item->setForeground(0, grey ? QBrush(kGrey) : QBrush(Qt::white));
}

QString CCloudEffectListTreeViewAdapter::LocalPath(const CTreeData* node) const {
    // Categories, null nodes and parentless nodes have no file.
    if (!node || node->IsList() || !node->Parent()) return {};
    return cloud::CloudEffectLocalPath(m_dataFolder, node->Parent()->GetName(), node->GetPath());
}

bool CCloudEffectListTreeViewAdapter::IsDownloaded(const CTreeData* node) const {
    // Both the record flag and the file on disk must say downloaded; a flag without the file
    // counts as not downloaded.
    if (!node || node->IsList() || !node->Effect() || node->Effect()->Value2() == 0) return false;
    return CCloudEffectDetailDownloader::IsDownloaded(m_dataFolder, node->Parent()->GetName(),
                                                      node->GetPath());
}

CTreeData* CCloudEffectListTreeViewAdapter::MarkActiveEffect(const QString& path) {
    // Effects active before are remembered so they can be redrawn after every flag is cleared.
    std::vector<CTreeData*> previous;
    CTreeData* marked = nullptr;
    for (int i = 0; i < m_root.ChildCount(); ++i) {
        CTreeData* category = m_root.Child(i);
        for (int k = 0; k < category->ChildCount(); ++k) {
            CTreeData* effect = category->Child(k);
            if (effect->active) previous.push_back(effect);
            effect->active = false;
            // The first effect whose local path equals path, ignoring case, becomes active; an
            // empty path only clears.
            if (!marked && !path.isEmpty() && LocalPath(effect).compare(path, Qt::CaseInsensitive) == 0) {
                marked = effect;
            }
        }
    }
    if (marked) marked->active = true;
    // Only the changed items are redrawn, not the whole tree.
    for (CTreeData* node : previous) RefreshItem(node);
    if (marked) RefreshItem(marked);
    return marked;
}

void CCloudEffectListTreeViewAdapter::SetTipAnchorAt(CTreeData* node) {
    QTreeWidgetItem* item = ItemOf(node);
    if (!m_tree || !m_main || !item) return;
    const QRect r = m_tree->visualItemRect(item);
    // The anchor is the top centre of the item's row, kept in main-window coordinates and mapped
    // to the screen only in ShowTip. A tip shown when a download ends therefore still lands on
    // that row after the window has moved.
    m_tipAnchor = m_tree->viewport()->mapTo(m_main, QPoint(r.center().x(), r.top()));
}

void CCloudEffectListTreeViewAdapter::ShowTip(const QString& text) {
    if (!m_main) return;
    const QPoint global = m_main->mapToGlobal(m_tipAnchor);
    ui::CTipWnd::ShowTip(global.x(), global.y(), text, kTipMs);
}

void CCloudEffectListTreeViewAdapter::OnClick(CTreeData* node) {
    if (!node) return;
    // Every click retargets, so a download started for an earlier node no longer uses its result
    // when it ends.
    m_target = node;
    SetTipAnchorAt(node);
    if (node->IsList()) {
        node->collapsed = !node->collapsed;
        if (QTreeWidgetItem* item = ItemOf(node)) item->setExpanded(!node->collapsed);
        return;
    }
    // The effect in use and an effect already downloading ignore the click.
    if (node->active || IsDownloading(node)) return;
    if (IsDownloaded(node)) {
        // Slot -1 means use, not save.
        UseOrSave(node, -1);
        return;
    }
    // The use then happens in OnDownloadFinished, if this node is still the target.
    StartDownload(node);
}

void CCloudEffectListTreeViewAdapter::UseOrSave(CTreeData* node, int slot) {
    if (!m_page) return;
    // The page gets the same anchor, so its own tips appear at the clicked row.
    m_page->SetTipAnchor(m_tipAnchor.x(), m_tipAnchor.y());
    const QString name = ShownName(node);
    // Slots 1 to 3 store the effect into that custom slot of the device; any other value uses the
    // effect.
    if (slot >= 1 && slot <= 3) {
        if (!m_page->SaveEffectFileToDevice(slot, name, LocalPath(node))) {
            ShowTip(Tr("保存%1音效失败!").arg(name));
        }
    } else if (!m_page->UseEffectFile(name, LocalPath(node))) {
        ShowTip(Tr("%1音效使用失败!").arg(name));
    }
}

void CCloudEffectListTreeViewAdapter::StartDownload(CTreeData* node) {
    // At most one worker runs per node; a worker that fails to start is dropped with no tip.
    if (!node || node->IsList() || IsDownloading(node)) return;
    auto worker = std::make_unique<CCloudEffectDetailDownloader>(node, m_dataFolder);
    if (!worker->Start()) return;
    m_downloads[node] = std::move(worker);
}

void CCloudEffectListTreeViewAdapter::OnDownloadFinished(const EventCommonThreadFinishEvent& event) {
    auto it = m_downloads.find(event.node);
    // Events for nodes no longer downloading, or from a replaced worker, are ignored.
    if (it == m_downloads.end() || it->second.get() != event.downloader) return;
    // The worker leaves the map but stays alive, so its local path can be read and it can be
    // stopped.
    std::unique_ptr<CCloudEffectDetailDownloader> worker = std::move(it->second);
    m_downloads.erase(it);
    CTreeData* node = event.node;
    if (event.success) {
        // Marks the effect downloaded, so IsDownloaded and the grey text count it from now on.
        if (node->Effect()) node->Effect()->SetValues(kCloudKind, 1);
        CloudEffectRecord record;
        record.SetName(node->GetName());
        record.SetCategory(node->Parent() ? node->Parent()->GetName() : QString());
        record.SetLocation(worker->LocalPath());
        record.downloaded = 1;
        if (m_ws && !m_ws->AddDownloadedEffect(record)) K9_FAIL("the download record was not written");
        // The finished download completes the click or menu command only if the user has not moved
        // on to another node.
        if (node == m_target) UseOrSave(node, m_pendingSlot);
    } else if (node == m_target) {
        ShowTip(Tr("%1音效下载失败").arg(ShownName(node)));
    }
    // The pending slot is spent whatever the outcome.
    m_pendingSlot = -1;
    RefreshItem(node);
    worker->Stop(100);
}

std::unique_ptr<QMenu> CCloudEffectListTreeViewAdapter::CreateMenu(CTreeData* node) {
    auto menu = std::make_unique<QMenu>(m_tree);
    menu->setObjectName(QStringLiteral("menu_effect"));
    QMenu* save = menu->addMenu(Tr(QT_TRANSLATE_NOOP("k9::CCloudEffectListTreeViewAdapter", "保存到设备")));
    save->menuAction()->setData(int(kCmdSaveToDevice));
    // The slot ids run 200 to 202 in order, and OnCommand turns them into slots 1 to 3.
    AddCommand(save, kCmdSlot1, QT_TRANSLATE_NOOP("k9::CCloudEffectListTreeViewAdapter", "自定义Ⅰ"));
    AddCommand(save, kCmdSlot1 + 1, QT_TRANSLATE_NOOP("k9::CCloudEffectListTreeViewAdapter", "自定义Ⅱ"));
    AddCommand(save, kCmdSlot3, QT_TRANSLATE_NOOP("k9::CCloudEffectListTreeViewAdapter", "自定义Ⅲ"));
    auto insertAt = [&menu](int pos, int id, const char* text) {
        auto* a = new QAction(Tr(text), menu.get());
        a->setData(id);
        a->setProperty("colorTextHover", QStringLiteral("#ffffff"));
        const QList<QAction*> actions = menu->actions();
        // A position beyond the list appends, since a null before-action adds at the end.
        menu->insertAction(pos < actions.size() ? actions[pos] : nullptr, a);
    };
    if (node && !node->IsList()) {
        insertAt(0, kCmdRefresh, QT_TRANSLATE_NOOP("k9::CCloudEffectListTreeViewAdapter", "刷新音效"));
        // An effect's menu reads Refresh, then Download when the effect is not yet downloaded,
        // then the save submenu.
        if (!IsDownloaded(node)) {
            insertAt(1, kCmdDownload, QT_TRANSLATE_NOOP("k9::CCloudEffectListTreeViewAdapter", "下载音效"));
        }
    } else {
        // For a category or empty space the save submenu, so far the only action, is removed and
        // only Refresh is left.
        menu->removeAction(menu->actions().value(0));
        insertAt(0, kCmdRefresh, QT_TRANSLATE_NOOP("k9::CCloudEffectListTreeViewAdapter", "刷新音效"));
    }
    return menu;
}

void CCloudEffectListTreeViewAdapter::ShowMenu(CTreeData* node, const QPoint& globalPos) {
    m_target = node;
    if (node) SetTipAnchorAt(node);
    std::unique_ptr<QMenu> menu = CreateMenu(node);
    // exec blocks until the menu closes, and the menu is deleted on return.
    QAction* chosen = menu->exec(globalPos);
    // Closing the menu without a choice does nothing.
    if (chosen && chosen->data().isValid()) OnCommand(chosen->data().toInt(), node);
}

void CCloudEffectListTreeViewAdapter::OnCommand(int id, CTreeData* node) {
    m_target = node;
    if (id == kCmdRefresh) {
        // The tree is cleared before the handler runs, so the owner starts the new list download
        // on an empty tree.
        Clear();
        if (m_onRefresh) m_onRefresh();
        return;
    }
    if (!node || node->IsList()) return;
    if (id >= kCmdSlot1 && id <= kCmdSlot3) {
        // Ids 200, 201 and 202 become slots 1, 2 and 3.
        m_pendingSlot = id - 199;
        // If the effect is downloaded, it is saved at once and the slot is dropped. Otherwise the
        // slot waits for the download. If a download is already running for this node,
        // StartDownload adds nothing, and the end of that download uses the slot.
        if (IsDownloaded(node)) {
            UseOrSave(node, m_pendingSlot);
            m_pendingSlot = -1;
            return;
        }
        id = kCmdDownload;
    }
    if (id == kCmdDownload) StartDownload(node);
}

}  // namespace k9
