/*
 * Manages the request slots and the growing buffers of their reply blocks. A request gets an id
 * from Alloc, marks it busy with Take and gives it back with Release, which also destroys its
 * blocks.
 */
#include "brokerapi/requests/RequestSlots.h"

#include <cstring>

namespace vexa {

bool ReplyHolder::Append(ByteView bytes)
{
    const std::size_t have = std::size_t(block.dataLength);
    if (have + bytes.size() > RequestSlots::kMaxReplyBytes)
        return false;
    // One byte more than the data, for the NUL. For 50000 bytes the capacity goes from 20480 over
    // 40960 to 81920.
    const std::size_t need = have + bytes.size() + 1;
    if (!buffer || need > std::size_t(block.capacity)) {
        std::size_t cap = std::size_t(block.capacity);
        if (cap == 0)
            cap = RequestSlots::kBufferStep;
        while (cap < need)
            cap *= 2;
        auto grown = std::make_unique<char[]>(cap);
        if (buffer && have)
            std::memcpy(grown.get(), buffer.get(), have);
        buffer = std::move(grown);
        block.capacity = std::int32_t(cap);
    }
    if (!bytes.empty())
        std::memcpy(buffer.get() + have, bytes.data(), bytes.size());
    block.dataLength = std::int32_t(have + bytes.size());
    buffer[std::size_t(block.dataLength)] = '\0';
    // Growing moves the data, so the pointer is set again after each append.
    block.data = buffer.get();
    return true;
}

int RequestSlots::Alloc()
{
    // Searches from the start position to the end, then from 0 up to it, so a freed id is not
    // reused at once while others are free.
    for (int i = nextSearch_; i < kCount; ++i)
        if (slots_[std::size_t(i)].state == RequestSlot::kFree) {
            nextSearch_ = (i + 1) % kCount;
            return i;
        }
    for (int i = 0; i < nextSearch_; ++i)
        if (slots_[std::size_t(i)].state == RequestSlot::kFree) {
            nextSearch_ = (i + 1) % kCount;
            return i;
        }
    return -1;
}

std::uint64_t RequestSlots::Take(int id, ovp::Hwnd window, int timeoutSeconds, std::int64_t tick)
{
    RequestSlot& s = slots_[std::size_t(id)];
    s.window = window;
    s.timeoutSeconds = timeoutSeconds;
    s.state = RequestSlot::kSent;
    s.sendTick = tick;
    // Counts up and is not reset by Release, so each request in a slot gets a new number. The id
    // is not checked here; it must come from Alloc.
    return ++s.generation;
}

void RequestSlots::Release(int id)
{
    if (id < 0 || id >= kCount)
        return;
    RequestSlot& s = slots_[std::size_t(id)];
    // Destroys the holders, so block and data pointers the caller still has become invalid.
    s.blocks.clear();
    s.window = {};
    s.sendTick = 0;
    s.timeoutSeconds = 0;
    s.state = RequestSlot::kFree;
}

void RequestSlots::ReleaseAll()
{
    for (int i = 0; i < kCount; ++i)
        Release(i);
}

int RequestSlots::busyCount() const
{
    int n = 0;
    for (const auto& s : slots_)
        n += s.state != RequestSlot::kFree;
    return n;
}

}  // namespace vexa
