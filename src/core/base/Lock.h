#pragma once
// A plain mutual-exclusion lock, the stand-in of a critical section. Not recursive.

#include <mutex>

namespace ccm_util {

class CLock {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }
    std::mutex& Native() { return m_mutex; }

private:
    std::mutex m_mutex;
};

// Holds a CLock for the lifetime of the scope.
class CAutoLock {
public:
    explicit CAutoLock(CLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CAutoLock() { m_lock.Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CLock& m_lock;
};

}  // namespace ccm_util
