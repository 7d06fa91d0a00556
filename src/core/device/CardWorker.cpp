#include "core/device/CardWorker.h"

#include "core/base/Log.h"

namespace k9 {

namespace {
// Longest exchange: three attempts of 1500 ms for each of a few packets; Stop waits past it anyway.
constexpr int kStopBoundMs = 15000;
}  // namespace

CCardWorker::CCardWorker() { Start(); }

CCardWorker::~CCardWorker() { Stop(kStopBoundMs); }

bool CCardWorker::Post(Exchange exchange, QObject* context, Done done) {
    if (IsStopRequested()) return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(Job{std::move(exchange), QPointer<QObject>(context), std::move(done)});
    }
    m_cv.notify_one();
    return true;
}

int CCardWorker::Backlog() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_jobs.size()) + m_running;
}

void CCardWorker::OnStopRequested() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_cv.notify_all();
}

void CCardWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_cv.wait(lock, [this] { return IsStopRequested() || !m_jobs.empty(); });
            if (IsStopRequested()) {
                if (!m_jobs.empty()) K9_TRACE("%zu card exchanges dropped at shutdown", m_jobs.size());
                m_jobs.clear();
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = 1;
        }
        const bool ok = job.exchange ? job.exchange() : false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_running = 0;
        }
        QObject* context = job.context.data();
        if (context && job.done) {
            // Queued to the context's thread; dropped by Qt if the context is deleted meanwhile.
            QMetaObject::invokeMethod(
                context, [done = std::move(job.done), ok] { done(ok); }, Qt::QueuedConnection);
        }
    }
}

}  // namespace k9
