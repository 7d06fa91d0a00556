#include "ui/app/WindowSwitcher.h"

#include <QWidget>

#include "core/base/Log.h"
#include "ui/app/AppConstants.h"

namespace k9 {

CWindowSwitcher::CWindowSwitcher(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSwitchTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CWindowSwitcher::PerformPendingSwitch);
}

CWindowSwitcher::~CWindowSwitcher() { ReleaseAll(); }

void CWindowSwitcher::Register(int id, std::unique_ptr<ISwitchWindow> window) {
    m_windows[id] = std::move(window);
}

ISwitchWindow* CWindowSwitcher::Find(int id) const {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second.get();
}

void CWindowSwitcher::RequestSwitch(int id) {
    ISwitchWindow* target = Find(id);
    if (!target) return;
    if (m_current == target && target->GetHostWnd()) return;
    m_pendingId = id;
    m_hostWnd = nullptr;
    m_timer.start();
    // With no window to tear down first, the new one is built while the delay runs (once the
    // event loop has turned, so whatever asked for it is on screen first) and only shown when it
    // ends, instead of being built after it.
    if (!m_current) QTimer::singleShot(0, this, &CWindowSwitcher::PreparePending);
}

void CWindowSwitcher::PreparePending() {
    if (m_pendingId == -1 || m_current || !m_timer.isActive()) return;
    if (ISwitchWindow* target = Find(m_pendingId)) target->Prepare();
}

void CWindowSwitcher::PerformPendingSwitch() {
    m_timer.stop();
    if (m_current) {
        ISwitchWindow* old = m_current;
        m_current = nullptr;
        old->DestroyWnd();
    }
    if (m_pendingId == -1) return;
    ISwitchWindow* target = Find(m_pendingId);
    m_pendingId = -1;
    if (!target) return;
    m_current = target;
    QWidget* wnd = target->Init() ? target->Create() : nullptr;
    if (!wnd) K9_FAIL("the window could not be created");
    m_hostWnd = wnd;
    Q_EMIT HostWindowCreated(wnd);
}

void CWindowSwitcher::ReleaseAll() {
    m_timer.stop();
    m_pendingId = -1;
    m_current = nullptr;
    m_hostWnd = nullptr;
    // Destroy first, then forget: a window's destroy path may still ask the switcher questions.
    for (auto& [id, window] : m_windows) window->DestroyWnd();
    m_windows.clear();
}

}  // namespace k9
