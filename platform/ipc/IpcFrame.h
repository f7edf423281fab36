#pragma once
// The frames that processes of one user exchange over their window sockets: a fixed header, then a
// body whose layout the kind fixes. Both ends run on the same machine, so integers travel in host
// order. Every length is checked against the bytes actually received before anything is read, and
// a body never exceeds kMaxFrameBody: a peer that breaks either rule is dropped, not trusted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window/Hwnd.h"

namespace ovp::ipc {

inline constexpr std::uint32_t kFrameMagic = 0x4350564F;  // "OVPC"
// The largest copy-data payload that may cross processes (the product's pieces are 4,096 bytes).
inline constexpr std::size_t kMaxCopyDataBytes = std::size_t(8) << 20;
inline constexpr std::size_t kMaxFrameBody = kMaxCopyDataBytes + 64;
// Titles and class names that a window may be published under.
inline constexpr std::size_t kMaxNameBytes = 1024;

enum class FrameKind : std::uint16_t {
    // requests
    CopyData = 1,     // CopyDataHead + payload        -> Result
    Send = 2,         // MessageBody                   -> Result
    Post = 3,         // MessageBody                   -> Result
    IsWindow = 4,     // TargetBody                    -> Result
    ListWindows = 5,  // ListQueryHead + class + title -> WindowList
    Broadcast = 6,    // MessageBody (target ignored)  -> Result (value: windows reached)
    // replies
    Result = 100,
    WindowList = 101,
};

struct FrameHeader {
    std::uint32_t magic = kFrameMagic;
    std::uint16_t kind = 0;
    std::uint16_t reserved = 0;
    std::uint32_t bodyLength = 0;
};
static_assert(sizeof(FrameHeader) == 12);

struct CopyDataHead {
    std::uint64_t target;
    std::uint64_t sender;
    std::uint64_t code;
};

struct MessageBody {
    std::uint64_t target;
    std::uint32_t msg;
    std::uint32_t reserved;
    std::uint64_t wParam;
    std::int64_t lParam;
};

struct TargetBody {
    std::uint64_t target;
};

struct ListQueryHead {
    std::uint32_t classLength;
    std::uint32_t titleLength;
};

enum class ResultStatus : std::uint32_t { Ok = 0, NoWindow = 1, Refused = 2 };

struct ResultBody {
    std::uint32_t status;
    std::uint32_t reserved;
    std::int64_t value;
};

struct WindowListHead {
    std::uint32_t count;
};

struct WindowListEntryHead {
    std::uint64_t hwnd;
    std::uint64_t publishedAt;  // CLOCK_MONOTONIC nanoseconds: comparable across processes
    std::uint32_t classLength;
    std::uint32_t titleLength;
};

// Leaves the bytes a vector grows by uninitialised: a frame's body is filled by the socket right
// after it grows, and clearing megabytes first only to overwrite them costs as much as the copy.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {}
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// One received frame.
struct IpcFrame {
    FrameKind kind{};
    std::vector<char, UninitialisedAllocator<char>> body;
};

// A published window as peers describe it.
struct WindowListEntry {
    Hwnd hwnd;
    std::uint64_t publishedAt = 0;
    std::string className;
    std::string title;
};

// A header that passes these checks may be followed by a body of header.bodyLength bytes.
bool IsAcceptableHeader(const FrameHeader& header);

// Fixed-size bodies: nullopt when the frame is not of that size.
template <class T>
std::optional<T> ReadFixedBody(const IpcFrame& frame)
{
    if (frame.body.size() != sizeof(T))
        return std::nullopt;
    T t;
    std::memcpy(&t, frame.body.data(), sizeof(T));
    return t;
}

struct CopyDataView {
    CopyDataHead head;
    std::string_view payload;  // into the frame's body
};
std::optional<CopyDataView> ParseCopyData(const IpcFrame& frame);

struct ListQuery {
    std::string className;
    std::string title;
};
std::optional<ListQuery> ParseListQuery(const IpcFrame& frame);
std::vector<char> EncodeListQuery(std::string_view className, std::string_view title);

std::optional<std::vector<WindowListEntry>> ParseWindowList(const IpcFrame& frame);
std::vector<char> EncodeWindowList(const std::vector<WindowListEntry>& entries);

template <class T>
std::string_view BytesOf(const T& t)
{
    return std::string_view(reinterpret_cast<const char*>(&t), sizeof(T));
}

}  // namespace ovp::ipc
