#pragma once
// Follows an effect file upload: receives the bulk-send worker's messages (1125, wParam 3
// progress, wParam 7 result), shows the progress on a terminal and ends a wait when the result
// arrives. Main thread only.

#include <QEventLoop>
#include <QObject>

namespace k9 {

class CUploadWatcher : public QObject {
  public:
    // Progress lines go to stderr only when it is a terminal and `showProgress` is set.
    explicit CUploadWatcher(bool showProgress);

    // Runs the event loop until the result arrives or timeoutMs passes. True when the worker
    // reported that every frame went through.
    bool WaitResult(int timeoutMs);
    int LastPercent() const { return m_percent; }

  protected:
    void customEvent(QEvent* event) override;

  private:
    bool m_showProgress;
    bool m_done = false;
    bool m_ok = false;
    int m_percent = 0;
    QEventLoop m_loop;
};

}  // namespace k9
