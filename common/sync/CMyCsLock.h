#pragma once
// Scoped hold of a critical section (a re-entrant, process-local lock that a thread may take again
// while holding it): entered on construction, left on destruction, on the same thread.
#include <mutex>

namespace ov {

using CriticalSection = std::recursive_mutex;

class CMyCsLock {
public:
    explicit CMyCsLock(CriticalSection* section) : section_(section)
    {
        if (section_)
            section_->lock();
    }
    ~CMyCsLock()
    {
        if (section_)
            section_->unlock();
    }
    CMyCsLock(const CMyCsLock&) = delete;
    CMyCsLock& operator=(const CMyCsLock&) = delete;

private:
    CriticalSection* section_;
};

}  // namespace ov
