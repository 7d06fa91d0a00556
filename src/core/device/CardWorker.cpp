/*
 * Runs posted card exchanges one at a time on the worker thread, taking Jobs from a mutex-guarded
 * deque in posting order, and queues each outcome to the thread of the job's context object.
 * m_running counts a job taken from the queue but not finished, so Backlog includes it. When stop
 * is requested the loop ends, and of the jobs still queued only those posted with AtStop::kRun are
 * run; the rest are counted as dropped.
 */
#include "core/device/CardWorker.h"

#include "core/base/Log.h"

namespace k9 {

namespace {
// Longest exchange: three attempts of 1500 ms for each of a few packets; Stop waits past it anyway.
constexpr int kStopBoundMs = 15000;
}  // namespace

CCardWorker::CCardWorker() { Start(); }

CCardWorker::~CCardWorker() { Stop(kStopBoundMs); }

bool CCardWorker::Post(Exchange exchange, QObject* context, Done done, AtStop atStop) {
    if (IsStopRequested()) return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(Job{std::move(exchange), QPointer<QObject>(context), std::move(done), atStop});
    }
    m_cv.notify_one();
    return true;
}

int CCardWorker::Backlog() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_jobs.size()) + m_running;
}

void CCardWorker::OnStopRequested() {
    // Notifying under the lock keeps the wakeup from falling between the worker's predicate check
    // and its wait.
    std::lock_guard<std::mutex> lock(m_lock);
    m_cv.notify_all();
}

void CCardWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_cv.wait(lock, [this] { return IsStopRequested() || !m_jobs.empty(); });
            // A stop request ends the loop even when jobs are queued; the code after the loop
            // deals with them.
            if (IsStopRequested()) break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = 1;
        }
        RunJob(job);
    }
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        left.swap(m_jobs);
    }
    size_t dropped = 0;
    for (Job& job : left) {
        if (job.atStop == AtStop::kRun) {
            RunJob(job);
        } else {
            ++dropped;
        }
    }
    if (dropped > 0) K9_TRACE("%zu card exchanges dropped at shutdown", dropped);
}

void CCardWorker::RunJob(Job& job) {
    // An empty exchange counts as a failure.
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

}  // namespace k9
