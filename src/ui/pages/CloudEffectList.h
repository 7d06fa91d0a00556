#pragma once
// CCloudEffectList: the cloud effect list download of the effects page. It runs the list worker,
// shows "ani_fetch_cloud_eff" while it runs, and on its end fills the workspace's cloud list and
// the cloud tree, or, after a failure, waits 1000 ms (timer 1005) and then shows the effects
// downloaded before, or, when there are none, the failure view "wnd_cloud_eff_refresh" with its
// "重试" link.
//
// UI thread only; the main window, the workspace and the tree adapter must outlive it.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "ui/pages/ICloudEffectList.h"

class QWidget;

namespace k9 {

class CCloudEffectListDownloader;
class CCloudEffectListTreeViewAdapter;
class CWorkSpace;

class CCloudEffectList : public QObject, public ICloudEffectList {
    Q_OBJECT
  public:
    static constexpr int kRetryTimerId = 1005;
    static constexpr int kRetryDelayMs = 1000;

    CCloudEffectList(QWidget* mainWindow, CWorkSpace* workSpace, CCloudEffectListTreeViewAdapter* tree,
                     QObject* parent = nullptr);
    ~CCloudEffectList() override;

    bool StartListDownload() override;
    void StopListDownload(int waitMs) override;

    bool IsRunning() const { return m_worker != nullptr; }
    bool IsFailureDelayRunning() const { return m_failureTimer.isActive(); }

  private:
    void OnFailureDelay();
    void SetVisible(const char* name, bool visible);

    QPointer<QWidget> m_main;
    CWorkSpace* m_ws;
    CCloudEffectListTreeViewAdapter* m_tree;
    std::unique_ptr<CCloudEffectListDownloader> m_worker;
    QTimer m_failureTimer;  // timer 1005
};

}  // namespace k9
