#pragma once
// Scoped hold of a CMyMutex (or any CMySemaphore): waits without time-out on construction,
// unlocks on destruction, on the same thread.
#include "common/sync/CMySemaphore.h"

namespace ov {

class CMyLock {
public:
    explicit CMyLock(CMySemaphore* object) : object_(object)
    {
        if (object_)
            object_->Wait();
    }
    ~CMyLock()
    {
        if (object_)
            object_->Unlock();
    }
    CMyLock(const CMyLock&) = delete;
    CMyLock& operator=(const CMyLock&) = delete;

private:
    CMySemaphore* object_;
};

}  // namespace ov
