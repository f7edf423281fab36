#pragma once
// The base of the programs' lock objects: something a CMyLock can wait on and release. The base
// holds nothing of its own (its Wait and Unlock do nothing and report false); CMyMutex is the one
// kind in use. Every Unlock pairs with a Wait of the same thread.
namespace ov {

class CMySemaphore {
public:
    CMySemaphore() = default;
    virtual ~CMySemaphore() = default;
    CMySemaphore(const CMySemaphore&) = delete;
    CMySemaphore& operator=(const CMySemaphore&) = delete;

    // Blocks until the object is taken; no time-out.
    virtual bool Wait() { return false; }
    virtual bool Unlock() { return false; }
};

}  // namespace ov
