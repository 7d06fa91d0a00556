/*
 * Turns the upload worker's custom events into a blocking wait: customEvent records progress and
 * the outcome, and WaitResult runs a local event loop until that outcome or a timeout.
 */
#include "cli/UploadWatcher.h"

#include <unistd.h>

#include <QTimer>
#include <cstdio>

#include "core/base/WindowMessage.h"

namespace k9 {

CUploadWatcher::CUploadWatcher(bool showProgress)
    : m_showProgress(showProgress && isatty(STDERR_FILENO) != 0) {}

bool CUploadWatcher::WaitResult(int timeoutMs) {
    // A result that arrived before the wait skips the loop; on timeout the timer quits it with
    // m_done still false, so the call returns false.
    if (!m_done) {
        QTimer::singleShot(timeoutMs, &m_loop, &QEventLoop::quit);
        m_loop.exec();
    }
    if (m_showProgress) std::fputs("\n", stderr);
    return m_done && m_ok;
}

void CUploadWatcher::customEvent(QEvent* event) {
    if (event->type() != WindowMessageEvent::Type()) return;
    const auto* message = static_cast<const WindowMessageEvent*>(event);
    if (message->Message() != kMsgUser101) return;
    if (message->WParam() == kWParamProgress) {
        m_percent = int(message->LParam());
        if (m_showProgress) std::fprintf(stderr, "\r上传 %3d%%", m_percent);
    } else if (message->WParam() == kWParamResult) {
        m_done = true;
        m_ok = message->LParam() == 1;
        m_loop.quit();
    }
}

}  // namespace k9
