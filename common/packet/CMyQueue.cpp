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

CMyQueue::CMyQueue(std::size_t limit)
    : limit_(std::max(limit, kMaxPiece)),
      data_(std::make_unique_for_overwrite<char[]>(std::min(kInitialCapacity, limit_))),
      capacity_(std::min(kInitialCapacity, limit_))
{
}

CMyQueue::~CMyQueue() = default;

std::size_t CMyQueue::Buffered() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return len_ - head_;
}

void CMyQueue::DropUnfinished()
{
    // Whole texts already buffered stay for Pop; only the packet being assembled goes.
    std::size_t keep = head_;
    for (std::size_t i = len_; i > head_; --i) {
        if (data_[i - 1] == '\0') {
            keep = i;
            break;
        }
    }
    len_ = keep;
    if (head_ == len_)
        head_ = len_ = 0;
    scanned_ = std::min(scanned_, len_);
}

void CMyQueue::Grow(std::size_t need)
{
    const std::size_t live = len_ - head_;
    if (head_ > 0) {
        std::memmove(data_.get(), data_.get() + head_, live);
        scanned_ = scanned_ > head_ ? scanned_ - head_ : 0;
        len_ = live;
        head_ = 0;
    }
    if (live + need <= capacity_)
        return;
    std::size_t capacity = capacity_;
    while (capacity < live + need)
        capacity *= 2;
    capacity = std::max(std::min(capacity, limit_), live + need);
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(bigger.get(), data_.get(), live);
    data_ = std::move(bigger);
    capacity_ = capacity;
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
    if (len_ - head_ + n > limit_) {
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
        bytes += skip;
        n -= skip;
        if (len_ + n > capacity_)
            Grow(n);
        std::memcpy(data_.get() + len_, bytes, n);
        len_ += n;
        return false;
    }
    if (len_ + n > capacity_)
        Grow(n);
    if (n)
        std::memcpy(data_.get() + len_, bytes, n);
    len_ += n;
    return true;
}

std::unique_ptr<Packet> CMyQueue::Pop()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (len_ - head_ <= kSkipBeforeNul)
        return nullptr;
    const char* base = data_.get();
    const std::size_t from = std::max(head_ + kSkipBeforeNul, scanned_);
    const void* nul = from < len_ ? std::memchr(base + from, 0, len_ - from) : nullptr;
    if (!nul) {
        scanned_ = len_;
        return nullptr;
    }
    const std::size_t nulAt = static_cast<std::size_t>(static_cast<const char*>(nul) - base);
    // The text ends at its first NUL, which may stand before the one that cut it.
    const std::size_t textLength = ::strnlen(base + head_, nulAt - head_);
    auto packet = std::make_unique<Packet>(ovp::Cp949ToUtf16(std::string_view(base + head_, textLength)));
    head_ = nulAt + 1;
    while (head_ < len_ && base[head_] == '\0')
        ++head_;
    if (head_ == len_)
        head_ = len_ = 0;
    scanned_ = head_;
    return packet;
}

}  // namespace ov
