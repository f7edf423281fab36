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

// A field is found only whole, wherever it stands across the eight-unit blocks: lists whose
// every field shares the needle's ends, or holds it inside a longer one, against a plain scan.
TEST(TextSearch, FindsWholeFieldsOnly)
{
    auto plain = [](std::u16string_view t, std::u16string_view needle, std::size_t from) {
        for (std::size_t i = from; i + needle.size() <= t.size(); ++i)
            if ((i == 0 || t[i - 1] == u',') && (i + needle.size() == t.size() || t[i + needle.size()] == u',') &&
                t.substr(i, needle.size()) == needle)
                return i;
        return std::u16string_view::npos;
    };
    const std::u16string fillers[] = {u"005030", u"0059300", u"00593", u"", u"1"};
    const std::u16string needles[] = {u"005930", u"1", u""};
    for (const std::u16string& needle : needles)
        for (const std::u16string& filler : fillers)
            for (std::size_t fields = 0; fields <= 6; ++fields)
                for (std::size_t at = 0; at <= fields; ++at) {
                    std::u16string text;
                    for (std::size_t f = 0; f < fields; ++f)
                        text += (f == at ? needle : filler) + u",";
                    for (const std::u16string& t : {text, text.substr(0, text.empty() ? 0 : text.size() - 1)})
                        for (std::size_t from = 0; from <= t.size() + 1; ++from)
                            ASSERT_EQ(FindField(t, needle, u',', from), plain(t, needle, from))
                                << "fields " << fields << " at " << at << " from " << from;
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
