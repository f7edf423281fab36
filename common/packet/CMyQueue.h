#pragma once
// The byte queue in which the user interface reassembles the packet texts that the engine sends in
// pieces of at most 4,096 CP949 bytes, each text ending in a NUL, and from which it cuts whole
// packets. Push and Pop may be called from any thread (the queue has its own lock); the owner pushes
// one piece and then pops until Pop returns null.
#include <cstddef>
#include <memory>
#include <mutex>

#include "common/packet/Packet.h"
#include "common/packet/ReassemblyBuffer.h"

namespace ov {

class CMyQueue {
public:
    static constexpr std::size_t kMaxPiece = 4096;
    static constexpr std::size_t kInitialCapacity = 81960;
    static constexpr std::size_t kDefaultLimit = 16u << 20;

    // `limit`: the most bytes one unfinished packet text may hold before it is dropped.
    explicit CMyQueue(std::size_t limit = kDefaultLimit);
    virtual ~CMyQueue();
    CMyQueue(const CMyQueue&) = delete;
    CMyQueue& operator=(const CMyQueue&) = delete;

    // Appends one piece. Returns false when the piece is refused: larger than 4,096 bytes, or the
    // packet it belongs to would pass the limit. A refusal drops the unfinished packet and the
    // queue reads on from the next NUL, so the packets after it arrive whole.
    bool Push(const char* bytes, std::size_t n);

    // The next whole packet (its CP949 text read into UTF-16, '%' stored full-width), or null.
    std::unique_ptr<Packet> Pop();

    // Bytes held and not yet cut.
    std::size_t Buffered() const;

private:
    void DropUnfinished();
    void Append(const char* bytes, std::size_t n);

    mutable std::mutex lock_;
    std::size_t limit_;
    ReassemblyBuffer buf_;
    std::size_t scanned_ = 0;  // bytes before this index (from buf_.head + 5) hold no NUL
    bool resync_ = false;      // after a drop: discard up to and including the next NUL
};

}  // namespace ov
