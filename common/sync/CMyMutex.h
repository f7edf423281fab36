#pragma once
// A process-local, re-entrant mutex: the owner (data hub, engine link, main frame, the engine's
// dispatcher) takes it with CMyLock around each operation on its shared lists or its send path. The
// thread that took it releases it; destroying it while held is the owner's error.
#include <mutex>

#include "common/sync/CMySemaphore.h"

namespace ov {

class CMyMutex : public CMySemaphore {
public:
    CMyMutex() = default;
    // Does not unlock: releasing a mutex the thread does not hold is undefined behaviour here.
    ~CMyMutex() override = default;

    bool Wait() override;
    bool Unlock() override;

private:
    std::recursive_mutex mutex_;
};

}  // namespace ov
