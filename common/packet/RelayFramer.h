#pragma once
// Framing of packet texts on the relay-server TCP connections: every sender writes the packet's
// text as UTF-8 followed by one NUL byte. RelayFramer cuts the received stream at those NULs, so a
// packet whose value holds a whole inner packet arrives whole, however the stream was split into
// reads; every byte is examined once. One framer per connection, used under that connection's
// lock. A text handed out by Next stays valid until the next Append or Reset.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"
#include "common/packet/ReassemblyBuffer.h"

namespace ov {

class RelayFramer {
public:
    enum class Result {
        Frame,     // Next: a packet text was cut
        NeedMore,  // no complete frame buffered (Append: the bytes were taken)
        Overflow,  // Append: the bytes after the last complete frame would pass the limit. They
                   // are dropped; the frames completed before them are still cut by Next (however
                   // the reads split the stream), then the owner drops and re-opens the connection
    };
    static constexpr std::size_t kDefaultLimit = 4u << 20;

    explicit RelayFramer(std::size_t limit = kDefaultLimit);
    RelayFramer(const RelayFramer&) = delete;
    RelayFramer& operator=(const RelayFramer&) = delete;

    // Takes the bytes of one read; the owner then calls Next until it returns NeedMore.
    Result Append(const char* data, std::size_t n)
    {
        std::size_t end = buf_.end;
        if (n > buf_.capacity - end) {
            if (!MakeRoom(n))
                return AppendPastLimit(data, n);
            end = buf_.end;
        }
        char* dst = buf_.bytes.get() + end;
        std::size_t nul = nul_;
        if (n <= kSmallPiece) {
            // Trickled bytes: copying them one by one beats a memcpy and memchr call per piece.
            for (std::size_t i = 0; i < n; ++i) {
                const char c = data[i];
                dst[i] = c;
                if (c == '\0' && nul == kNone)
                    nul = end + i;
            }
        } else {
            std::memcpy(dst, data, n);
            if (nul == kNone) {
                if (const void* q = std::memchr(dst, 0, n))
                    nul = static_cast<std::size_t>(static_cast<const char*>(q) - buf_.bytes.get());
            }
        }
        nul_ = nul;
        buf_.end = end + n;
        return Result::NeedMore;
    }

    // Cuts the next complete frame. `packetText` gets its UTF-8 text from the first "<PKT>" to the
    // last "</PKT>"; frames without both (junk, a stray NUL) are dropped without a report.
    Result Next(std::string_view& packetText)
    {
        while (nul_ != kNone) {
            if (CutFrame(packetText))
                return Result::Frame;
        }
        return Result::NeedMore;
    }

    // Forgets every buffered byte (after a reconnect).
    void Reset();
    // Bytes received and not yet cut.
    std::size_t Buffered() const { return buf_.live(); }

    // The bytes a sender writes for a packet: its text as UTF-8 and one NUL.
    static std::string Encode(const Packet& packet);
    static std::string Encode(const EnginePacket& packet);
    // A packet made from a cut text with the text constructor ('%' stored full-width).
    static Packet ToPacket(std::string_view utf8);
    static EnginePacket ToEnginePacket(std::string_view utf8);

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kSmallPiece = 16;

    // Room for n more bytes within the limit; false (nothing changed) when they do not fit.
    bool MakeRoom(std::size_t n);
    Result AppendPastLimit(const char* data, std::size_t n);
    bool CutFrame(std::string_view& packetText);

    std::size_t limit_;
    ReassemblyBuffer buf_;
    std::size_t nul_ = kNone;  // first NUL at or after buf_.head; kNone: none up to buf_.end
};

}  // namespace ov
