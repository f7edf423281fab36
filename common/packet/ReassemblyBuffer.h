#pragma once
// The byte store that both packet reassemblers (RelayFramer on the relay sockets, CMyQueue on the
// engine's copy-data pieces) cut their NUL-ended texts from: the bytes in [head, end) are held
// and not yet cut. Room is made by moving the unfinished tail down or by doubling the store, never
// past a limit, so every byte is moved a bounded number of times on average. Used under its
// owner's lock.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ov {

struct ReassemblyBuffer {
    static constexpr std::size_t kNoRoom = SIZE_MAX;

    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t head = 0;  // first byte not yet cut
    std::size_t end = 0;   // end of the held bytes

    std::size_t live() const { return end - head; }
    void Clear() { head = end = 0; }
    // Room for n more bytes at `end` while live() + n stays within `limit`. Returns how far the
    // held bytes moved down (the owner shifts the positions it keeps by that much), or kNoRoom
    // when they would pass the limit; then nothing changed. The first store holds at least
    // `initialCapacity` bytes (within the limit).
    std::size_t MakeRoom(std::size_t n, std::size_t limit, std::size_t initialCapacity);
};

}  // namespace ov
