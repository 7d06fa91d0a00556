#pragma once
// Keeps the program's switchable top-level windows by id and switches between them with a delay:
// a request records the id as pending and starts a 300 ms timer; when it fires, the current window
// is destroyed and the requested one is created. Only one window (id 0, the main window) exists in
// this program; the delay lets a request made while the old window is being torn down (a second
// start, a tray click) settle before the new window appears. UI thread only.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

#include "ui/app/ISwitchWindow.h"

namespace k9 {

class CWindowSwitcher : public QObject {
    Q_OBJECT
  public:
    explicit CWindowSwitcher(QObject* parent = nullptr);
    ~CWindowSwitcher() override;

    void Register(int id, std::unique_ptr<ISwitchWindow> window);
    // Does nothing for an unknown id or when that window is current and exists; else makes it
    // pending, forgets the current host window and (re)starts the timer.
    void RequestSwitch(int id);
    bool IsSwitchPending() const { return m_pendingId != -1; }
    int PendingId() const { return m_pendingId; }

    // The current host window (the main window), or null.
    QWidget* CurrentHostWnd() const { return m_hostWnd; }
    ISwitchWindow* CurrentSwitchWindow() const { return m_current; }
    ISwitchWindow* Find(int id) const;

    // Destroys every window and forgets them all (Exit and the end of the run phase).
    void ReleaseAll();

    // Runs the pending switch now (the timer's job; tests call it to skip the wait).
    void PerformPendingSwitch();
    const QTimer& Timer() const { return m_timer; }

  Q_SIGNALS:
    // A window was created by a switch (null when its creation failed).
    void HostWindowCreated(QWidget* window);

  private:
    // Builds the pending window ahead while the timer runs (see RequestSwitch).
    void PreparePending();

    std::map<int, std::unique_ptr<ISwitchWindow>> m_windows;
    ISwitchWindow* m_current = nullptr;
    int m_pendingId = -1;
    QPointer<QWidget> m_hostWnd;
    QTimer m_timer;  // the 300 ms switch timer
};

}  // namespace k9
