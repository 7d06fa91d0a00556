#pragma once
// CCloudEffectListTreeViewAdapter: the cloud effects on the tree "trctl_cloud_effectt" of the
// effects page, grouped by category ("%s [%d]": name, number of effects).
//
// A click on an effect uses it: one that was downloaded is loaded into the card at once, any other
// is downloaded first (one download per effect at a time: further clicks while it runs do
// nothing) and then loaded. The menu offers 98 (reload the list), 99 (download) and 102 ▸ 200–202
// (store into a custom slot of the card, downloading first when needed). Every finished download
// adds a "DownloadEffect" record to the workspace, also for an effect downloaded before.
//
// Records keep "&" doubled (the escape of the window toolkit the settings come from); the tree
// shows the plain text. The effect in use is drawn in "#21b8bc".
//
// UI thread only; the page, the workspace and the tree must outlive the adapter. Running
// downloads are stopped when the tree is reloaded and when the adapter goes away.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "core/model/TreeData.h"
#include "ui/pages/IEffectTree.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace k9 {

class CCloudEffectDetailDownloader;
class CEventHandlerEffect;
class CWorkSpace;
struct EventCommonThreadFinishEvent;

class CCloudEffectListTreeViewAdapter : public QObject, public IEffectTree {
    Q_OBJECT
  public:
    enum Command : int {
        kCmdRefresh = 98,
        kCmdDownload = 99,
        kCmdSaveToDevice = 102,
        kCmdSlot1 = 200,
        kCmdSlot3 = 202,
    };
    enum Source : int { kCloudList = 0, kDownloadedList = 1 };
    // The EffectPrj of an effect node: Value1 = kind (kCloudKind), Value2 = downloaded (0/1).
    static constexpr int kCloudKind = 2;
    static constexpr int kTipMs = 2000;
    // Item roles: the colour names as the layout gives them ("#RRGGBBAA") and the node.
    enum Role : int {
        kColorNormalRole = Qt::UserRole + 1,
        kColorSelectedRole,
        kColorHoverRole,
        kColorTextRole,
        kNodeRole,
    };

    CCloudEffectListTreeViewAdapter(QTreeWidget* tree, CEventHandlerEffect* page, QWidget* mainWindow,
                                    CWorkSpace* workSpace, QString dataFolder, QObject* parent = nullptr);
    ~CCloudEffectListTreeViewAdapter() override;

    // Called for menu 98 after the tree was cleared: the owner starts a new list download.
    void SetRefreshHandler(std::function<void()> handler) { m_onRefresh = std::move(handler); }

    // Rebuilds the tree from the workspace's cloud list or downloaded list.
    void Build(int source);
    void Clear();

    void MarkEffectFile(const QString& path) override { MarkActiveEffect(path); }
    CTreeData* MarkActiveEffect(const QString& path);

    // The local path of an effect node.
    QString LocalPath(const CTreeData* node) const;
    bool IsDownloaded(const CTreeData* node) const;
    bool IsDownloading(const CTreeData* node) const { return m_downloads.count(node) != 0; }
    int RunningDownloads() const { return int(m_downloads.size()); }

    void OnClick(CTreeData* node);
    // The menu for `node` (null: empty space), as it opens.
    std::unique_ptr<QMenu> CreateMenu(CTreeData* node);
    void ShowMenu(CTreeData* node, const QPoint& globalPos);
    void OnCommand(int id, CTreeData* node);

    CTreeRoot& Root() { return m_root; }
    CTreeData* Target() const { return m_target; }
    int PendingSlot() const { return m_pendingSlot; }
    QTreeWidget* Tree() const;
    QTreeWidgetItem* ItemOf(const CTreeData* node) const;
    CTreeData* NodeOf(const QTreeWidgetItem* item) const;

  private:
    void StartDownload(CTreeData* node);
    void OnDownloadFinished(const EventCommonThreadFinishEvent& event);
    void StopDownloads();
    QTreeWidgetItem* AddItem(CTreeData* node, QTreeWidgetItem* parent);
    void RefreshItem(CTreeData* node);
    void SetTipAnchorAt(CTreeData* node);
    void ShowTip(const QString& text);
    void UseOrSave(CTreeData* node, int slot);

    QPointer<QTreeWidget> m_tree;
    CEventHandlerEffect* m_page;
    QPointer<QWidget> m_main;
    CWorkSpace* m_ws;
    QString m_dataFolder;
    CTreeRoot m_root;
    CTreeData* m_target = nullptr;
    int m_pendingSlot = -1;
    QPoint m_tipAnchor;  // main-window client coordinates
    std::map<const CTreeData*, std::unique_ptr<CCloudEffectDetailDownloader>> m_downloads;
    std::function<void()> m_onRefresh;
};

}  // namespace k9
