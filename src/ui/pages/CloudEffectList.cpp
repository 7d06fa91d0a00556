/*
 * Runs one download of the cloud effect list at a time and turns its outcome into what the effects
 * page shows. StartListDownload creates the worker, and the finish handler registered in the
 * constructor consumes it. On success that handler fills the workspace and rebuilds the tree; on
 * failure it arms the single-shot timer, whose expiry falls back to the downloaded effects or the
 * refresh view. The tree's refresh handler calls StartListDownload, so a reload from the menu
 * starts the cycle again.
 */
#include "ui/pages/CloudEffectList.h"

#include <QWidget>

#include "core/cloud/CloudEffectListDownloader.h"
#include "core/cloud/CloudEvents.h"
#include "core/model/WorkSpace.h"
#include "ui/pages/CloudEffectListTreeViewAdapter.h"

namespace k9 {

CCloudEffectList::CCloudEffectList(QWidget* mainWindow, CWorkSpace* workSpace,
                                   CCloudEffectListTreeViewAdapter* tree, QObject* parent)
    : QObject(parent), m_main(mainWindow), m_ws(workSpace), m_tree(tree) {
    m_failureTimer.setSingleShot(true);
    m_failureTimer.setInterval(kRetryDelayMs);
    connect(&m_failureTimer, &QTimer::timeout, this, &CCloudEffectList::OnFailureDelay);
    NotifyCenter::Instance().Subscribe<EventThreadCloudEffectFinishEvent>(
        this, [this](const EventThreadCloudEffectFinishEvent& e) {
            // Events from a worker other than the current one, such as one already stopped, are
            // dropped.
            if (!m_worker || e.downloader != m_worker.get()) return;
            if (e.success) {
                SetVisible("ani_fetch_cloud_eff", false);
                if (m_ws && e.list) m_ws->SetCloudEffects(*e.list);
                if (m_tree) m_tree->Build(CCloudEffectListTreeViewAdapter::kCloudList);
            } else {
                m_failureTimer.start();
            }
            // Both outcomes end the worker, so a later StartListDownload can create a new one.
            m_worker->Stop(100);
            m_worker.reset();
        });
    if (m_tree) {
        m_tree->SetRefreshHandler([this] { StartListDownload(); });
    }
}

CCloudEffectList::~CCloudEffectList() {
    NotifyCenter::Instance().Unsubscribe(this);
    StopListDownload(100);
}

bool CCloudEffectList::StartListDownload() {
    if (m_worker) return true;  // the running download answers this request too
    // A pending failure delay would otherwise show the failure view over the new download.
    m_failureTimer.stop();
    SetVisible("wnd_cloud_eff_refresh", false);
    m_worker = std::make_unique<CCloudEffectListDownloader>();
    // When the start fails, no worker is kept and the animation stays hidden.
    if (!m_worker->Start()) {
        m_worker.reset();
        return false;
    }
    SetVisible("ani_fetch_cloud_eff", true);
    return true;
}

void CCloudEffectList::StopListDownload(int waitMs) {
    m_failureTimer.stop();
    if (!m_worker) return;
    m_worker->Stop(waitMs);
    m_worker.reset();
}

void CCloudEffectList::OnFailureDelay() {
    SetVisible("ani_fetch_cloud_eff", false);
    // With nothing downloaded before, or with no workspace or tree, the failure view appears
    // instead.
    if (m_ws && !m_ws->DownloadedEffects().empty() && m_tree) {
        m_tree->Build(CCloudEffectListTreeViewAdapter::kDownloadedList);
        return;
    }
    SetVisible("wnd_cloud_eff_refresh", true);
}

void CCloudEffectList::SetVisible(const char* name, bool visible) {
    if (!m_main) return;
    // The widget is looked up by object name among the main window's descendants; a missing widget
    // or a main window already gone changes nothing.
    if (auto* w = m_main->findChild<QWidget*>(QString::fromLatin1(name))) w->setVisible(visible);
}

}  // namespace k9
