#pragma once
// The 256 request slots: the slot number is the request id every reply, message and release
// refers to. A slot holds the reply blocks of its request until the caller releases it. Each time
// a slot is taken its generation grows, so whatever belongs to an earlier request in that slot
// (a system-error message the caller releases late) can tell it no longer owns it.
// Manager's thread only; no lock.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "brokerapi/base/HnxRecords.h"
#include "brokerapi/frames/WireFrame.h"
#include "platform/window/Hwnd.h"

namespace vexa {

// A reply block and its data buffer; the caller sees `block`, whose data pointer points into
// `buffer`.
struct ReplyHolder {
    TrReplyBlock block{};
    std::unique_ptr<char[]> buffer;
    // Appends and keeps a NUL after the data; the buffer starts at 20480 bytes and doubles, so a
    // long reply is copied a few times, not once per fragment. False, with nothing appended, when
    // the data would pass RequestSlots::kMaxReplyBytes.
    bool Append(ByteView bytes);
};

struct RequestSlot {
    // kFailed: the reply outgrew its cap; the rest of it is dropped until the slot is freed.
    enum State { kFree = 0, kSent = 1, kFirst = 2, kMiddle = 3, kLast = 4, kFailed = 5 };
    ovp::Hwnd window{};
    std::int64_t sendTick = 0;
    int timeoutSeconds = 0;
    int state = kFree;
    std::uint64_t generation = 0;
    char trCode[11] = {};
    char continuationFlag = '0';
    char continuationKey[19] = {};
    char userData[31] = {};
    std::vector<std::unique_ptr<ReplyHolder>> blocks;
};

class RequestSlots {
public:
    static constexpr int kCount = 256;
    static constexpr std::size_t kMaxBlocks = 50;
    static constexpr int kBufferStep = 20480;
    // No reply of the broker comes near this; a reply that never ends stops here.
    static constexpr std::size_t kMaxReplyBytes = std::size_t(16) << 20;

    // The next free slot after the last one issued (wrapping), without marking it busy; -1 when
    // none is free.
    int Alloc();
    // Marks a slot busy for a request of `window`; returns the slot's new generation.
    std::uint64_t Take(int id, ovp::Hwnd window, int timeoutSeconds, std::int64_t tick);
    // Frees every block and the slot; ids outside 0 to 255 are ignored.
    void Release(int id);
    void ReleaseAll();
    RequestSlot& operator[](int id) { return slots_[std::size_t(id)]; }
    const RequestSlot& operator[](int id) const { return slots_[std::size_t(id)]; }
    int busyCount() const;

private:
    std::array<RequestSlot, kCount> slots_;
    int nextSearch_ = 0;
};

}  // namespace vexa
