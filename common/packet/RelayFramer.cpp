#include "common/packet/RelayFramer.h"

#include <algorithm>

#include <string.h>

#include "platform/text/Codepage.h"

namespace ov {
namespace {

constexpr std::size_t kInitialCapacity = 64u << 10;
constexpr std::string_view kOpen = "<PKT>";
constexpr std::string_view kClose = "</PKT>";

}  // namespace

RelayFramer::RelayFramer(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

void RelayFramer::Reset()
{
    head_ = end_ = 0;
    nul_ = kNone;
}

bool RelayFramer::MakeRoom(std::size_t n)
{
    const std::size_t live = end_ - head_;
    if (n > limit_ || live > limit_ - n)
        return false;
    const std::size_t want = live + n;
    std::size_t capacity = cap_;
    if (!buf_ || want > cap_ / 2) {
        // Grow by doubling up to the limit; below half full, moving the unfinished frame down
        // instead costs at most half the buffer and frees at least half, so every byte is moved a
        // bounded number of times on average.
        capacity = std::max(2 * cap_, kInitialCapacity);
        while (capacity < want)
            capacity *= 2;
        capacity = std::min(capacity, limit_);
    }
    if (capacity == cap_) {
        std::memmove(buf_.get(), buf_.get() + head_, live);
    } else {
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (live)
            std::memcpy(bigger.get(), buf_.get() + head_, live);
        buf_ = std::move(bigger);
        cap_ = capacity;
    }
    if (nul_ != kNone)
        nul_ -= head_;
    end_ = live;
    head_ = 0;
    return true;
}

RelayFramer::Result RelayFramer::AppendPastLimit(const char* data, std::size_t n)
{
    // Keep what ends in a NUL (it completes frames) and drop only the unfinished rest.
    const void* last = ::memrchr(data, 0, n);
    const std::size_t whole = last ? static_cast<std::size_t>(static_cast<const char*>(last) - data) + 1 : 0;
    if (whole == 0 || !MakeRoom(whole)) {
        Reset();
        return Result::Overflow;
    }
    Append(data, whole);
    return Result::Overflow;
}

bool RelayFramer::CutFrame(std::string_view& packetText)
{
    const char* base = buf_.get();
    std::string_view frame(base + head_, nul_ - head_);
    head_ = nul_ + 1;
    if (head_ < end_) {
        const void* q = std::memchr(base + head_, 0, end_ - head_);
        nul_ = q ? static_cast<std::size_t>(static_cast<const char*>(q) - base) : kNone;
    } else {
        nul_ = kNone;
    }
    if (head_ == end_)
        head_ = end_ = 0;  // the bytes stay where they are until the next Append

    std::size_t open = frame.find(kOpen);
    if (open == std::string_view::npos)
        return false;
    std::size_t close;
    if (frame.size() >= kClose.size() && frame.substr(frame.size() - kClose.size()) == kClose)
        close = frame.size() - kClose.size();
    else
        close = frame.rfind(kClose);
    if (close == std::string_view::npos || close < open + kOpen.size())
        return false;
    packetText = frame.substr(open, close + kClose.size() - open);
    return true;
}

std::string RelayFramer::Encode(const Packet& packet)
{
    std::string bytes = ovp::Utf16ToUtf8(packet.GetText());
    bytes.push_back('\0');
    return bytes;
}

std::string RelayFramer::Encode(const EnginePacket& packet)
{
    std::string bytes = ovp::Cp949ToUtf8(packet.GetText());
    bytes.push_back('\0');
    return bytes;
}

Packet RelayFramer::ToPacket(std::string_view utf8)
{
    return Packet(ovp::Utf8ToUtf16(utf8));
}

EnginePacket RelayFramer::ToEnginePacket(std::string_view utf8)
{
    return EnginePacket(ovp::Utf8ToCp949(utf8));
}

}  // namespace ov
