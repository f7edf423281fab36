// The UTF-16 searches agree with std::u16string_view::find wherever the needle stands: across the
// eight-unit blocks, in the tail after the last whole block, from any starting point.
#include <gtest/gtest.h>

#include <string>

#include "common/packet/TextSearch.h"

namespace ov {
namespace {

TEST(TextSearch, AgreesWithTheStandardSearchAtEveryPlace)
{
    // The needle at every offset of texts of every length up to three blocks and a bit, searched
    // from every start. The filler is the second unit of two of the needles, so there the search's
    // first guess fails at every place.
    const std::u16string needles[] = {u"<", u"<S", u"</HNAME>", u"<SHCODE>"};
    for (const std::u16string& needle : needles) {
        for (std::size_t length = 0; length <= 30; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                // Where the needle does not fit, the text holds none of it (the last round).
                const bool fits = at + needle.size() <= length;
                std::u16string text(length, u'S');
                if (fits)
                    text.replace(at, needle.size(), needle);
                const std::u16string_view t(text);
                for (std::size_t from = 0; from <= length + 1; ++from) {
                    ASSERT_EQ(FindText(t, needle, from), t.find(needle, from))
                        << "length " << length << " at " << at << " from " << from << " needle size " << needle.size();
                    ASSERT_EQ(FindUnit(t, needle[0], from), t.find(needle[0], from));
                }
                if (!fits)
                    break;
            }
        }
    }
}

TEST(TextSearch, EdgeCases)
{
    struct Case {
        std::u16string_view text, needle;
        std::size_t from;
    };
    const Case cases[] = {
        {u"", u"", 0},
        {u"abc", u"", 3},
        {u"abc", u"", 4},
        {u"abc", u"abcd", 0},
        {u"<PKT><HNAME>삼성전자</HNAME></PKT>", u"</HNAME>", 0},
        {u"<PKT><HNAME>삼성전자</HNAME></PKT>", u"전자", 5},
        {u"\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF\uFFFF", u"\uFFFF\uFFFF", 7},
        {u"aaaaaaaaaaaaaaaaaaab", u"ab", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindText(c.text, c.needle, c.from), c.text.find(c.needle, c.from))
            << std::u16string(c.text).size() << " " << c.from;
}

}  // namespace
}  // namespace ov
