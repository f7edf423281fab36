#include "common/packet/ReassemblyBuffer.h"

#include <algorithm>
#include <cstring>

namespace ov {

std::size_t ReassemblyBuffer::MakeRoom(std::size_t n, std::size_t limit, std::size_t initialCapacity)
{
    const std::size_t held = live();
    if (n > limit || held > limit - n)
        return kNoRoom;
    const std::size_t want = held + n;
    std::size_t newCapacity = capacity;
    if (!bytes || want > capacity / 2) {
        // Grow by doubling up to the limit; below half full, moving the unfinished tail down
        // instead costs at most half the store and frees at least half.
        newCapacity = std::max(2 * capacity, initialCapacity);
        while (newCapacity < want)
            newCapacity *= 2;
        newCapacity = std::min(newCapacity, limit);
    }
    const std::size_t moved = head;
    if (newCapacity == capacity) {
        std::memmove(bytes.get(), bytes.get() + head, held);
    } else {
        auto bigger = std::make_unique_for_overwrite<char[]>(newCapacity);
        if (held)
            std::memcpy(bigger.get(), bytes.get() + head, held);
        bytes = std::move(bigger);
        capacity = newCapacity;
    }
    head = 0;
    end = held;
    return moved;
}

}  // namespace ov
