#include "common/packet/CMyQueue.h"

#include <algorithm>
#include <cstring>

#include "platform/text/Codepage.h"

namespace ov {
namespace {

// A packet text is cut at the first NUL from its sixth byte on: the shortest packet text is
// longer than five bytes.
constexpr std::size_t kSkipBeforeNul = 5;

}  // namespace

CMyQueue::CMyQueue(std::size_t limit) : limit_(std::max(limit, kMaxPiece)) {}

CMyQueue::~CMyQueue() = default;

std::size_t CMyQueue::Buffered() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return buf_.live();
}

void CMyQueue::DropUnfinished()
{
    // Whole texts already buffered stay for Pop; only the packet being assembled goes.
    std::size_t keep = buf_.head;
    for (std::size_t i = buf_.end; i > buf_.head; --i) {
        if (buf_.bytes[i - 1] == '\0') {
            keep = i;
            break;
        }
    }
    buf_.end = keep;
    if (buf_.head == buf_.end)
        buf_.Clear();
    scanned_ = std::min(scanned_, buf_.end);
}

void CMyQueue::Append(const char* bytes, std::size_t n)
{
    if (n == 0)
        return;
    if (n > buf_.capacity - buf_.end) {
        // Whole packets not yet popped may stand before the piece: they never count against the
        // limit of the packet being assembled.
        const std::size_t moved =
            buf_.MakeRoom(n, std::max(limit_, buf_.live() + n), std::min(kInitialCapacity, limit_));
        scanned_ = scanned_ > moved ? scanned_ - moved : 0;
    }
    std::memcpy(buf_.bytes.get() + buf_.end, bytes, n);
    buf_.end += n;
}

bool CMyQueue::Push(const char* bytes, std::size_t n)
{
    std::lock_guard<std::mutex> hold(lock_);
    // An empty piece (a copy-data message without data) adds nothing and changes no state.
    if (n == 0)
        return true;
    if (n > kMaxPiece || !bytes) {
        // Not a piece our engine sends. Its packet is lost; unless the piece ended that packet,
        // what follows belongs to it too.
        DropUnfinished();
        resync_ = !(bytes && bytes[n - 1] == '\0');
        return false;
    }
    if (resync_) {
        const void* nul = std::memchr(bytes, 0, n);
        if (!nul)
            return true;
        std::size_t skip = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) + 1;
        while (skip < n && bytes[skip] == '\0')
            ++skip;
        bytes += skip;
        n -= skip;
        resync_ = false;
    }
    if (buf_.live() + n > limit_) {
        // The packet being assembled passed the limit: it is dropped, and the queue reads on
        // after its NUL, in this piece or a later one.
        DropUnfinished();
        const void* nul = std::memchr(bytes, 0, n);
        if (!nul) {
            resync_ = true;
            return false;
        }
        std::size_t skip = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) + 1;
        while (skip < n && bytes[skip] == '\0')
            ++skip;
        Append(bytes + skip, n - skip);
        return false;
    }
    Append(bytes, n);
    return true;
}

std::unique_ptr<Packet> CMyQueue::Pop()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (buf_.live() <= kSkipBeforeNul)
        return nullptr;
    const char* base = buf_.bytes.get();
    const std::size_t from = std::max(buf_.head + kSkipBeforeNul, scanned_);
    const void* nul = from < buf_.end ? std::memchr(base + from, 0, buf_.end - from) : nullptr;
    if (!nul) {
        scanned_ = buf_.end;
        return nullptr;
    }
    const std::size_t nulAt = static_cast<std::size_t>(static_cast<const char*>(nul) - base);
    // The text ends at its first NUL, which may stand before the one that cut it.
    const std::size_t textLength = ::strnlen(base + buf_.head, nulAt - buf_.head);
    auto packet = std::make_unique<Packet>(ovp::Cp949ToUtf16(std::string_view(base + buf_.head, textLength)));
    buf_.head = nulAt + 1;
    while (buf_.head < buf_.end && base[buf_.head] == '\0')
        ++buf_.head;
    if (buf_.head == buf_.end)
        buf_.Clear();
    scanned_ = buf_.head;
    return packet;
}

}  // namespace ov
