#include "common/packet/Packet.h"

#include <cstring>
#include <string>

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketTags.h"
#include "common/packet/TextSearch.h"

namespace ov {
namespace {

// The few characters the two variants spell differently.
template <class Ch>
struct Spelling;

template <>
struct Spelling<char16_t> {
    static constexpr std::u16string_view kPercent = u"\uFF05";
    static constexpr std::u16string_view kLess = u"\uFF1C";
    static constexpr std::u16string_view kGreater = u"\uFF1E";
};

// CP949 spells the full-width signs as two bytes whose lead byte A3 never occurs as ASCII.
template <>
struct Spelling<char> {
    static constexpr std::string_view kPercent = "\xA3\xA5";
    static constexpr std::string_view kLess = "\xA3\xBC";
    static constexpr std::string_view kGreater = "\xA3\xBE";
};

// Tag names and formats are ASCII; the UTF-16 variant widens them unit by unit.
template <class Ch>
void AppendAscii(std::basic_string<Ch>& out, std::string_view ascii)
{
    for (char c : ascii)
        out.push_back(static_cast<Ch>(static_cast<unsigned char>(c)));
}

template <class Ch>
std::basic_string<Ch> Ascii(std::string_view ascii)
{
    std::basic_string<Ch> out;
    AppendAscii(out, ascii);
    return out;
}

// "<tag>" or "</tag>" spelled in the packet's characters: on the stack for the tag names the
// system uses, on the heap only for a longer one.
template <class Ch>
class Mark {
public:
    Mark(std::string_view tag, bool closing)
    {
        size_ = tag.size() + (closing ? 3 : 2);
        Ch* out = buffer_;
        if (size_ > kInline) {
            spill_.resize(size_);
            out = spill_.data();
        }
        Ch* at = out;
        *at++ = Ch('<');
        if (closing)
            *at++ = Ch('/');
        for (char c : tag)
            *at++ = static_cast<Ch>(static_cast<unsigned char>(c));
        *at = Ch('>');
        data_ = out;
    }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

    std::basic_string_view<Ch> view() const { return {data_, size_}; }

private:
    static constexpr std::size_t kInline = 48;
    Ch buffer_[kInline];
    std::basic_string<Ch> spill_;
    const Ch* data_ = nullptr;
    std::size_t size_ = 0;
};

template <class Ch>
std::basic_string<Ch> Element(std::string_view tag, std::basic_string_view<Ch> value)
{
    std::basic_string<Ch> e;
    e.reserve(2 * tag.size() + value.size() + 5);
    e.push_back(Ch('<'));
    AppendAscii(e, tag);
    e.push_back(Ch('>'));
    e.append(value);
    e.push_back(Ch('<'));
    e.push_back(Ch('/'));
    AppendAscii(e, tag);
    e.push_back(Ch('>'));
    return e;
}

template <class Ch>
std::basic_string<Ch> ReplaceChars(std::basic_string_view<Ch> text, Ch a, std::basic_string_view<Ch> forA, Ch b,
                                   std::basic_string_view<Ch> forB)
{
    std::basic_string<Ch> out;
    out.reserve(text.size());
    for (Ch c : text) {
        if (c == a)
            out.append(forA);
        else if (c == b)
            out.append(forB);
        else
            out.push_back(c);
    }
    return out;
}

// First occurrence of `needle` in `text` at or after `from`. Marks begin with '<', which stands
// every few characters in a packet; scanning for the needle's second character, which is rarer,
// and glibc's memmem for bytes keep a search over a long packet at a few bytes per step.
std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0)
{
    if (from > text.size())
        return std::string_view::npos;
    if (needle.empty())
        return from;
    const void* at = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
}

std::size_t Find(std::u16string_view text, std::u16string_view needle, std::size_t from = 0)
{
    return FindText(text, needle, from);
}

// Whether `c` stands in `text`: memchr for bytes, eight units at a time for UTF-16.
bool Holds(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}

bool Holds(std::u16string_view text, char16_t c)
{
    return FindUnit(text, c) != std::u16string_view::npos;
}

template <class Ch>
constexpr std::basic_string_view<Ch> kEnd = {};
template <>
constexpr std::u16string_view kEnd<char16_t> = u"</PKT>";
template <>
constexpr std::string_view kEnd<char> = "</PKT>";

}  // namespace

template <class Ch>
BasicPacket<Ch>::BasicPacket(PacketKind kind)
{
    text_ = Ascii<Ch>("<PKT><GBN>");
    AppendAscii(text_, std::to_string(ToInt(kind)));
    AppendAscii(text_, "</GBN></PKT>");
}

template <class Ch>
BasicPacket<Ch>::BasicPacket(View text) : text_(EscapePercent(text))
{}

template <class Ch>
BasicPacket<Ch> BasicPacket<Ch>::Adopt(String&& text)
{
    BasicPacket p;
    p.text_ = Holds(View(text), Ch('%')) ? EscapePercent(text) : std::move(text);
    return p;
}

template <class Ch>
void BasicPacket<Ch>::SetText(View text)
{
    text_ = EscapePercent(text);
}

template <class Ch>
void BasicPacket<Ch>::AddTag(std::string_view tag, View value)
{
    std::size_t at = Find(text_, kEnd<Ch>);
    if (at == String::npos)
        return;
    text_.insert(at, Element<Ch>(tag, value));
}

template <class Ch>
void BasicPacket<Ch>::AddTagInt64(std::string_view tag, std::int64_t value)
{
    AddTag(tag, Ascii<Ch>(std::to_string(value)));
}

template <class Ch>
typename BasicPacket<Ch>::View BasicPacket<Ch>::GetTagView(std::string_view tag, View def) const
{
    // Both marks are searched from the start of the text: the first opening and the first closing
    // mark, whatever lies between them.
    const View text(text_);
    const Mark<Ch> open(tag, false);
    const std::size_t openAt = Find(text, open.view());
    if (openAt == View::npos)
        return def;
    const std::size_t valueStart = openAt + open.view().size();
    const std::size_t close = Find(text, Mark<Ch>(tag, true).view());
    if (close == View::npos)
        return def;
    if (close < valueStart)
        return View();
    return text.substr(valueStart, close - valueStart);
}

template <class Ch>
typename BasicPacket<Ch>::String BasicPacket<Ch>::GetTag(std::string_view tag, View def) const
{
    return String(GetTagView(tag, def));
}

namespace {
// A default no packet's text can hold: a value read with it is that default only when the tag is
// missing.
template <class Ch>
constexpr Ch kAbsent[1] = {};
}  // namespace

template <class Ch>
bool BasicPacket<Ch>::Has(std::string_view tag) const
{
    return GetTagView(tag, View(kAbsent<Ch>, 0)).data() != kAbsent<Ch>;
}

template <class Ch>
std::int64_t BasicPacket<Ch>::GetTagInt64(std::string_view tag, std::int64_t def) const
{
    // Read in place: every packet's kind is read this way, several times on its way, and copying
    // the value, its default and its digits were three allocations each time.
    const View value = GetTagView(tag, View(kAbsent<Ch>, 0));
    if (value.data() == kAbsent<Ch>)
        return def;
    // The digits without their commas: on the stack for any number, on the heap past that.
    Ch near[64];
    String far;
    Ch* digits = near;
    if (value.size() > std::size(near)) {
        far.resize(value.size());
        digits = far.data();
    }
    std::size_t n = 0;
    for (Ch c : value)
        if (c != Ch(','))
            digits[n++] = c;
    return ParseDecimalInt64(View(digits, n));
}

template <class Ch>
void BasicPacket<Ch>::RemoveTag(std::string_view tag)
{
    const String element = Element<Ch>(tag, View(GetTag(tag, View())));
    std::size_t at = Find(text_, element);
    if (at == String::npos)
        return;
    String kept;
    kept.reserve(text_.size());
    std::size_t from = 0;
    while (at != String::npos) {
        kept.append(text_, from, at - from);
        from = at + element.size();
        at = Find(text_, element, from);
    }
    kept.append(text_, from, String::npos);
    text_.swap(kept);
}

template <class Ch>
void BasicPacket<Ch>::SetTag(std::string_view tag, View value)
{
    // RemoveTag then AddTag in one pass into one new text: a long value (a watch-list group's
    // codes) is copied once, not spelled out as an element and searched for first.
    const View text(text_);
    const Mark<Ch> open(tag, false);
    const Mark<Ch> close(tag, true);
    const View current = GetTagView(tag, View());
    const std::size_t elementSize = open.view().size() + current.size() + close.view().size();
    // The first element stands where its value was read, behind the first opening mark.
    const std::size_t first =
        current.data() == nullptr ? View::npos : std::size_t(current.data() - text.data()) - open.view().size();
    // The lambda sees the marks' texts only: this file's own types stay out of its closure.
    const View openMark = open.view();
    const View closeMark = close.view();
    auto elementAt = [&](std::size_t at) {
        if (at == first)
            return true;
        const View rest = text.substr(at);
        return rest.size() >= elementSize && rest.substr(openMark.size(), current.size()) == current &&
               rest.substr(openMark.size() + current.size(), closeMark.size()) == closeMark;
    };
    String kept;
    kept.reserve(text.size() + 2 * tag.size() + value.size() + 5);
    std::size_t from = 0;
    for (std::size_t at = first != View::npos ? first : Find(text, open.view()); at != View::npos;
         at = Find(text, open.view(), at)) {
        if (!elementAt(at)) {
            ++at;
            continue;
        }
        kept.append(text.substr(from, at - from));
        from = at += elementSize;
    }
    kept.append(text.substr(from));
    const std::size_t end = Find(View(kept), kEnd<Ch>);
    if (end != String::npos) {
        const std::size_t valueAt = end + open.view().size();
        kept.insert(end, elementSize - current.size() + value.size(), Ch(0));
        std::copy(open.view().begin(), open.view().end(), kept.begin() + std::ptrdiff_t(end));
        std::copy(value.begin(), value.end(), kept.begin() + std::ptrdiff_t(valueAt));
        std::copy(close.view().begin(), close.view().end(), kept.begin() + std::ptrdiff_t(valueAt + value.size()));
    }
    text_.swap(kept);
}

template <class Ch>
void BasicPacket<Ch>::SetTagInt64(std::string_view tag, std::int64_t value)
{
    RemoveTag(tag);
    AddTagInt64(tag, value);
}

template <class Ch>
PacketKind BasicPacket<Ch>::GetGBN() const
{
    return PacketKind{static_cast<int>(GetTagInt64(ov::tag::GBN, 0))};
}

template <class Ch>
void BasicPacket<Ch>::CopyTag(std::string_view tag, const BasicPacket* source)
{
    if (!source)
        return;
    if (!source->Has(tag))
        return;
    SetTag(tag, source->GetTag(tag, View()));
}

template <class Ch>
typename BasicPacket<Ch>::String BasicPacket<Ch>::FreeText(View text)
{
    return ReplaceChars<Ch>(text, Ch('<'), Spelling<Ch>::kLess, Ch('>'), Spelling<Ch>::kGreater);
}

template <class Ch>
typename BasicPacket<Ch>::String BasicPacket<Ch>::EscapePercent(View text)
{
    if (!Holds(text, Ch('%')))
        return String(text);
    return ReplaceChars<Ch>(text, Ch('%'), Spelling<Ch>::kPercent, Ch('%'), Spelling<Ch>::kPercent);
}

template class BasicPacket<char16_t>;
template class BasicPacket<char>;

}  // namespace ov
