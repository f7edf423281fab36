/*
 * One template compares two texts unit by unit after folding, given an ASCII fold for bytes and a
 * Unicode one for UTF-16. The equality and prefix tests check lengths first and then rely on the
 * same comparison. CP949 has its own loop, because it has to know which bytes belong together.
 */
#include "platform/text/TextCompare.h"

#include <QChar>

namespace ovp {
namespace {

unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

char16_t Fold16(char16_t c)
{
    if (c < 0x80)
        return FoldAscii(static_cast<unsigned char>(c));
    // Surrogates fold to themselves, so a pair compares as it is.
    return static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(c)));
}

template <typename Unit, typename Fold>
int Compare(std::basic_string_view<Unit> a, std::basic_string_view<Unit> b, Fold fold)
{
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = fold(a[i]);
        auto y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With a common start the shorter text sorts first: "ab" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Goes through unsigned char so that bytes from 0x80 up sort after ASCII even where char is
// signed.
auto FoldByte = [](char c) { return FoldAscii(static_cast<unsigned char>(c)); };

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b)
{
    return Compare(a, b, FoldByte);
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // Folding maps one unit to one unit, so texts of different lengths can never be equal.
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

int CompareNoCaseCp949(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size()) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Testing x alone is enough: if only y is a lead byte, the two differ and the code below
        // returns. 8C 63 against 8C 43 gives 1 here, where folding each byte would call them
        // equal.
        if (x >= 0x81 && x <= 0xFE) {
            // A lead byte: compare it and its trail byte exactly.
            if (x != y)
                return x < y ? -1 : 1;
            ++i;
            if (i < a.size() && i < b.size() && a[i] != b[i])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
            // If a text ends after its lead byte, i stays there and the lengths left decide: 8C
            // against 8C 63 leaves 0 and 1, so -1.
            if (i < a.size() && i < b.size())
                ++i;
            continue;
        }
        x = FoldAscii(x);
        y = FoldAscii(y);
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
    }
    std::size_t restA = a.size() - i, restB = b.size() - i;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    return Compare(a, b, Fold16);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace ovp
