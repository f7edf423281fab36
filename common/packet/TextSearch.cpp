#include "common/packet/TextSearch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ov {
namespace {

// Index of the first `c` in [from, to) of `text`, or `to`: sixteen bytes at a time, as memchr does
// for bytes.
std::size_t FindIn(const char16_t* text, std::size_t from, std::size_t to, char16_t c)
{
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= to; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted));
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
#endif
    for (; i < to; ++i) {
        if (text[i] == c)
            return i;
    }
    return to;
}

}  // namespace

std::size_t FindUnit(std::u16string_view text, char16_t c, std::size_t from)
{
    if (from >= text.size())
        return std::u16string_view::npos;
    const std::size_t at = FindIn(text.data(), from, text.size(), c);
    return at == text.size() ? std::u16string_view::npos : at;
}

// Marks begin with '<', which stands every few characters in a packet: the needle's second unit,
// which is rarer, is looked for first.
std::size_t FindText(std::u16string_view text, std::u16string_view needle, std::size_t from)
{
    if (needle.size() < 2) {
        if (needle.empty())
            return from <= text.size() ? from : std::u16string_view::npos;
        return FindUnit(text, needle[0], from);
    }
    if (text.size() < needle.size() || from > text.size() - needle.size())
        return std::u16string_view::npos;
    const char16_t second = needle[1];
    const std::size_t end = text.size() - needle.size() + 2;  // one past the last possible second unit
    for (std::size_t i = FindIn(text.data(), from + 1, end, second); i < end;
         i = FindIn(text.data(), i + 1, end, second)) {
        if (std::memcmp(text.data() + i - 1, needle.data(), needle.size() * sizeof(char16_t)) == 0)
            return i - 1;
    }
    return std::u16string_view::npos;
}

// A list's fields all look alike (a group's codes are six digits each): a place is only compared
// whole when the separator stands before it, the needle's first and last units at their places
// and the separator after it, all four looked at eight places at a time.
std::size_t FindField(std::u16string_view text, std::u16string_view needle, char16_t separator, std::size_t from)
{
    const std::size_t n = needle.size();
    if (text.size() < n || from > text.size() - n)
        return std::u16string_view::npos;
    const char16_t* t = text.data();
    auto fieldAt = [&](std::size_t i) {
        return (i == 0 || t[i - 1] == separator) && (i + n == text.size() || t[i + n] == separator) &&
               std::memcmp(t + i, needle.data(), n * sizeof(char16_t)) == 0;
    };
    std::size_t i = from;
    if (i == 0) {
        if (fieldAt(0))
            return 0;
        i = 1;
    }
#if defined(__SSE2__)
    if (n > 0) {
        const __m128i sep = _mm_set1_epi16(static_cast<short>(separator));
        const __m128i head = _mm_set1_epi16(static_cast<short>(needle[0]));
        const __m128i tail = _mm_set1_epi16(static_cast<short>(needle[n - 1]));
        // The separator after the eight places must be in the text.
        for (; i + n + 8 <= text.size(); i += 8) {
            const auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at)); };
            const __m128i hit =
                _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi16(load(i - 1), sep), _mm_cmpeq_epi16(load(i), head)),
                              _mm_and_si128(_mm_cmpeq_epi16(load(i + n - 1), tail), _mm_cmpeq_epi16(load(i + n), sep)));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
            while (mask != 0) {
                const auto bit = static_cast<unsigned>(__builtin_ctz(mask));
                if (fieldAt(i + bit / 2))
                    return i + bit / 2;
                mask &= ~(3u << bit);
            }
        }
    }
#endif
    for (; i + n <= text.size(); ++i) {
        if (fieldAt(i))
            return i;
    }
    return std::u16string_view::npos;
}

}  // namespace ov
