/*
 * Turns frame bodies into typed values and back, and decides which headers may be followed by a
 * body. The parsers walk a view of the body with Take and TakeText, which check a length, copy and
 * move the view forward, so parsing ends in nullopt at the first step that fails. The encoders
 * append heads and texts in the order the parsers take them, so both must change together.
 */
#include "platform/ipc/IpcFrame.h"

#include <cstring>

namespace ovp::ipc {

namespace {

bool IsRequestOrReply(std::uint16_t kind)
{
    // The enum's underlying type is fixed, so the cast is defined for any 16-bit value; unknown
    // kinds match no case and end in false.
    switch (FrameKind(kind)) {
    case FrameKind::CopyData:
    case FrameKind::Send:
    case FrameKind::Post:
    case FrameKind::IsWindow:
    case FrameKind::ListWindows:
    case FrameKind::Broadcast:
    case FrameKind::Result:
    case FrameKind::WindowList:
        return true;
    }
    return false;
}

template <class T>
bool Take(std::string_view& rest, T& out)
{
    if (rest.size() < sizeof(T))
        return false;
    // Copied rather than cast, since the bytes may be misaligned: the first WindowListEntryHead
    // starts at offset 4 of its body.
    std::memcpy(&out, rest.data(), sizeof(T));
    rest.remove_prefix(sizeof(T));
    return true;
}

bool TakeText(std::string_view& rest, std::uint32_t length, std::string& out)
{
    if (length > kMaxNameBytes || rest.size() < length)
        return false;
    out.assign(rest.data(), length);
    rest.remove_prefix(length);
    return true;
}

void Append(std::vector<char>& out, std::string_view bytes)
{
    // Grown first and copied after: GCC 12 misreads a range insert into a vector grown in place as
    // a write past its end (-Wstringop-overflow) once it is inlined into the encoders.
    if (bytes.empty())
        return;
    const std::size_t at = out.size();
    out.resize(at + bytes.size());
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

}  // namespace

bool IsAcceptableHeader(const FrameHeader& header)
{
    return header.magic == kFrameMagic && header.reserved == 0 && IsRequestOrReply(header.kind) &&
           header.bodyLength <= kMaxFrameBody;
}

std::optional<CopyDataView> ParseCopyData(const IpcFrame& frame)
{
    std::string_view rest(frame.body.data(), frame.body.size());
    CopyDataView view{};
    // The head takes 24 bytes of a body that may be kMaxCopyDataBytes + 64 long, so without the
    // second check a payload could exceed its limit by 40 bytes.
    if (!Take(rest, view.head) || rest.size() > kMaxCopyDataBytes)
        return std::nullopt;
    view.payload = rest;
    return view;
}

std::optional<ListQuery> ParseListQuery(const IpcFrame& frame)
{
    std::string_view rest(frame.body.data(), frame.body.size());
    ListQueryHead head{};
    ListQuery query;
    // Lengths 3 and 5 need a body of exactly 8 + 3 + 5 = 16 bytes; one more or less is refused.
    if (!Take(rest, head) || !TakeText(rest, head.classLength, query.className) ||
        !TakeText(rest, head.titleLength, query.title) || !rest.empty())
        return std::nullopt;
    return query;
}

std::vector<char> EncodeListQuery(std::string_view className, std::string_view title)
{
    std::vector<char> out;
    ListQueryHead head{std::uint32_t(className.size()), std::uint32_t(title.size())};
    Append(out, BytesOf(head));
    Append(out, className);
    Append(out, title);
    return out;
}

std::optional<std::vector<WindowListEntry>> ParseWindowList(const IpcFrame& frame)
{
    std::string_view rest(frame.body.data(), frame.body.size());
    WindowListHead head{};
    if (!Take(rest, head))
        return std::nullopt;
    // Each entry takes at least its fixed part, so a count larger than that is a lie.
    if (head.count > rest.size() / sizeof(WindowListEntryHead))
        return std::nullopt;
    std::vector<WindowListEntry> entries;
    // The check above bounds this allocation: 100 bytes after the count allow at most 4 entries of
    // 24 fixed bytes.
    entries.reserve(head.count);
    for (std::uint32_t i = 0; i < head.count; ++i) {
        WindowListEntryHead e{};
        WindowListEntry entry;
        if (!Take(rest, e) || !TakeText(rest, e.classLength, entry.className) ||
            !TakeText(rest, e.titleLength, entry.title))
            return std::nullopt;
        entry.hwnd = Hwnd{e.hwnd};
        entry.publishedAt = e.publishedAt;
        entries.push_back(std::move(entry));
    }
    if (!rest.empty())
        return std::nullopt;
    return entries;
}

// Entries must already keep their names within kMaxNameBytes: ParseWindowList refuses the whole
// list over a single longer one.
std::vector<char> EncodeWindowList(const std::vector<WindowListEntry>& entries)
{
    std::vector<char> out;
    Append(out, BytesOf(WindowListHead{std::uint32_t(entries.size())}));
    for (const auto& e : entries) {
        WindowListEntryHead head{e.hwnd.value, e.publishedAt, std::uint32_t(e.className.size()),
                                 std::uint32_t(e.title.size())};
        Append(out, BytesOf(head));
        Append(out, e.className);
        Append(out, e.title);
    }
    return out;
}

}  // namespace ovp::ipc
