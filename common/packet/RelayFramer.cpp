/*
 * Cuts a byte stream into NUL-ended UTF-8 frames and converts both packet types to and from that
 * form. Bytes gather in buf_, while nul_ holds the offset of the first uncut NUL, or kNone.
 * CutFrame needs nul_ set, and the text it returns points into the store, so use it before the
 * next append.
 */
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
    buf_.Clear();
    nul_ = kNone;
}

bool RelayFramer::MakeRoom(std::size_t n)
{
    const std::size_t moved = buf_.MakeRoom(n, limit_, kInitialCapacity);
    if (moved == ReassemblyBuffer::kNoRoom)
        return false;
    // An offset into the store, so it follows the bytes: with 100 bytes cut, 150 becomes 50.
    if (nul_ != kNone)
        nul_ -= moved;
    return true;
}

RelayFramer::Result RelayFramer::AppendPastLimit(const char* data, std::size_t n)
{
    // Keep what ends in a NUL (it completes frames) and drop only the unfinished rest.
    const void* last = ::memrchr(data, 0, n);
    // Counts the NUL itself: "ab\0cd" gives 3, and "cd" is dropped.
    const std::size_t whole = last ? static_cast<std::size_t>(static_cast<const char*>(last) - data) + 1 : 0;
    if (whole == 0 || !MakeRoom(whole)) {
        // Held bytes go too, or an unfinished start would join onto unrelated later bytes.
        Reset();
        return Result::Overflow;
    }
    Append(data, whole);
    return Result::Overflow;
}

bool RelayFramer::CutFrame(std::string_view& packetText)
{
    const char* base = buf_.bytes.get();
    std::string_view frame(base + buf_.head, nul_ - buf_.head);
    // The frame is consumed before its tags are checked, so a false return still moves past it.
    buf_.head = nul_ + 1;
    if (buf_.head < buf_.end) {
        const void* q = std::memchr(base + buf_.head, 0, buf_.end - buf_.head);
        nul_ = q ? static_cast<std::size_t>(static_cast<const char*>(q) - base) : kNone;
    } else {
        nul_ = kNone;
    }
    if (buf_.head == buf_.end)
        buf_.Clear();  // the bytes stay where they are until the next Append

    std::size_t open = frame.find(kOpen);
    if (open == std::string_view::npos)
        return false;
    std::size_t close;
    if (frame.size() >= kClose.size() && frame.substr(frame.size() - kClose.size()) == kClose)
        close = frame.size() - kClose.size();
    else
        close = frame.rfind(kClose);
    // Rejects a close tag ahead of the open one: "</PKT><PKT>" has close 0, below 6 + 5.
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
    // Engine text is CP949, but the wire carries UTF-8.
    std::string bytes = ovp::Cp949ToUtf8(packet.GetText());
    bytes.push_back('\0');
    return bytes;
}

Packet RelayFramer::ToPacket(std::string_view utf8)
{
    return Packet::Adopt(ovp::Utf8ToUtf16(utf8));
}

EnginePacket RelayFramer::ToEnginePacket(std::string_view utf8)
{
    return EnginePacket(ovp::Utf8ToCp949(utf8));
}

}  // namespace ov
