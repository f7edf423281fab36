// The packet rules, one table run against both variants: the user interface's UTF-16 packet and
// the engine's CP949 packet. Cases are written in UTF-8 and converted to each variant's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/packet/Packet.h"
#include "common/packet/PacketSubCodes.h"
#include "platform/text/Codepage.h"

namespace ov {
namespace {

// P stands only inside P::String, where it cannot be deduced, so callers must spell out T<P>(...).
// The primary template has no body: a further variant needs its own specialisation of this and of
// Utf8 below.
template <class P>
typename P::String T(const std::string& utf8);
template <>
std::u16string T<Packet>(const std::string& utf8)
{
    return ovp::Utf8ToUtf16(utf8);
}
template <>
std::string T<EnginePacket>(const std::string& utf8)
{
    return ovp::Utf8ToCp949(utf8);
}

// The way back from T. Results are compared in UTF-8, so one expected text serves both variants
// and a failure prints the same way for each.
template <class P>
std::string Utf8(const typename P::String& text);
template <>
std::string Utf8<Packet>(const std::u16string& text)
{
    return ovp::Utf16ToUtf8(text);
}
template <>
std::string Utf8<EnginePacket>(const std::string& text)
{
    return ovp::Cp949ToUtf8(text);
}

// One step applied to a packet under test; `kind` picks the method called in BuildTable. The
// number stands last, so a row for AddInt or SetInt fills `value` with "" to reach it.
struct Op {
    enum Kind { Add, AddInt, Set, SetInt, SetFree, Remove, Copy, CopyNull } kind;
    const char* tag;
    // Defaults to an empty text and not to null, because T takes a std::string and one cannot be
    // built from a null pointer.
    const char* value = "";  // Copy: the source packet's text
    // Read by AddInt and SetInt only.
    std::int64_t number = 0;
};

struct BuildCase {
    const char* name;
    // Optional, not a number with a reserved value, because 0 is a kind under test: the row on a
    // percent in an added value builds its packet from it.
    std::optional<int> kind;  // constructed from a kind, else from `text`
    const char* text;
    // Applied in order to the same packet; the text is checked once, after the last of them.
    std::vector<Op> ops;
    const char* expected;
};

// Each row fixes the whole resulting text, so a stray or misplaced element fails too. An added tag
// goes in front of the first closing PKT mark: with an inner packet that is the inner one's mark,
// and with no such mark the text stays as it was. Removing goes by the first value: from A=1, A=2
// only A=1 leaves, while a second A=1 inside B leaves as well. A percent is widened in a text
// given whole but kept in a value added later.
const std::vector<BuildCase> kBuildCases = {
    {"fresh packet of a kind", 5001, "", {}, "<PKT><GBN>5001</GBN></PKT>"},
    {"elements in order of insertion",
     7,
     "",
     {{Op::Add, "A", "1"}, {Op::Add, "B", "2"}},
     "<PKT><GBN>7</GBN><A>1</A><B>2</B></PKT>"},
    {"setting moves the tag to the end",
     7,
     "",
     {{Op::Add, "A", "1"}, {Op::Add, "B", "2"}, {Op::Set, "A", "3"}},
     "<PKT><GBN>7</GBN><B>2</B><A>3</A></PKT>"},
    {"adding to an empty text is ignored", std::nullopt, "", {{Op::Add, "X", "1"}, {Op::AddInt, "Y", "", 2}}, ""},
    {"adding to a damaged text is ignored", std::nullopt, "<PKT><A>1</A>", {{Op::Add, "X", "1"}}, "<PKT><A>1</A>"},
    {"a tag added after an inner packet lands inside it",
     std::nullopt,
     "<PKT><GBN>1</GBN><DATA><PKT><GBN>2</GBN></PKT></DATA></PKT>",
     {{Op::Add, "C", "9"}},
     "<PKT><GBN>1</GBN><DATA><PKT><GBN>2</GBN><C>9</C></PKT></DATA></PKT>"},
    {"remove takes the first value's elements only",
     std::nullopt,
     "<PKT><A>1</A><A>2</A></PKT>",
     {{Op::Remove, "A"}},
     "<PKT><A>2</A></PKT>"},
    {"remove takes every copy, inner ones too",
     std::nullopt,
     "<PKT><A>1</A><B><A>1</A></B></PKT>",
     {{Op::Remove, "A"}},
     "<PKT><B></B></PKT>"},
    {"remove of an absent tag takes its empty elements only",
     std::nullopt,
     "<PKT><B>1</B></PKT>",
     {{Op::Remove, "A"}},
     "<PKT><B>1</B></PKT>"},
    {"percent escaped in a whole text", std::nullopt, "<PKT><V>50%</V></PKT>", {}, "<PKT><V>50％</V></PKT>"},
    {"percent kept in an added value", 0, "", {{Op::Add, "V", "50%"}}, "<PKT><GBN>0</GBN><V>50%</V></PKT>"},
    {"Hangul values and 64-bit numbers",
     3,
     "",
     {{Op::Add, "HNAME", "삼성전자"}, {Op::SetInt, "QTY", "", 9000000000LL}},
     "<PKT><GBN>3</GBN><HNAME>삼성전자</HNAME><QTY>9000000000</QTY></PKT>"},
    {"copy from a source holding the name only in a longer word",
     1,
     "",
     {{Op::Copy, "PRC", "<PKT><PRC1>100</PRC1></PKT>"}},
     "<PKT><GBN>1</GBN></PKT>"},
    {"copy keeps the value when the source holds the name only in a longer one or a value",
     1,
     "",
     {{Op::Add, "SSEC", "10"},
      {Op::Copy, "SSEC", "<PKT><TR_SSEC>5</TR_SSEC></PKT>"},
      {Op::Copy, "SSEC", "<PKT><MEMO>SSEC</MEMO></PKT>"}},
     "<PKT><GBN>1</GBN><SSEC>10</SSEC></PKT>"},
    {"copy of an empty value",
     1,
     "",
     {{Op::Add, "SSEC", "10"}, {Op::Copy, "SSEC", "<PKT><SSEC></SSEC></PKT>"}},
     "<PKT><GBN>1</GBN><SSEC></SSEC></PKT>"},
    {"copy of a tag the source lacks",
     1,
     "",
     {{Op::Copy, "PRC", "<PKT><QTY>5</QTY></PKT>"}},
     "<PKT><GBN>1</GBN></PKT>"},
    {"copy from a source replaces the value",
     1,
     "",
     {{Op::Add, "PRC", "1"}, {Op::Copy, "PRC", "<PKT><PRC>200</PRC></PKT>"}},
     "<PKT><GBN>1</GBN><PRC>200</PRC></PKT>"},
    {"copy from no source", 1, "", {{Op::CopyNull, "PRC"}}, "<PKT><GBN>1</GBN></PKT>"},
    {"free text cannot inject tags",
     1,
     "",
     {{Op::SetFree, "MEMO", "<SHCODE>000000</SHCODE></PKT>"}, {Op::Add, "SHCODE", "005930"}},
     "<PKT><GBN>1</GBN><MEMO>＜SHCODE＞000000＜/SHCODE＞＜/PKT＞</MEMO><SHCODE>005930</SHCODE></PKT>"},
};

// `expected` is what both GetTag and GetTagView must give for the tag.
struct ReadCase {
    const char* name;
    const char* text;
    const char* tag;
    // Rows that could confuse a default with an empty value use "d"; those with an empty default
    // all expect a value that is not empty.
    const char* def;
    const char* expected;
    // Needed beside `expected`, since the value alone cannot tell: a tag holding "d" and a missing
    // tag with the default "d" both read as "d", but only the first is present.
    bool has;  // Has(tag): the tag stands in the packet, whatever its value
};

// The two marks are looked for separately, each from its first occurrence. A closing mark ahead of
// the opening one therefore counts as present with an empty value, while no closing mark at all
// counts as absent and gives the default. Names match only as whole marks, never inside a longer
// name or a value.
const std::vector<ReadCase> kReadCases = {
    {"missing tag gives the default", "<PKT><A>1</A></PKT>", "X", "d", "d", false},
    {"empty value is not the default", "<PKT><X></X></PKT>", "X", "d", "", true},
    {"closing mark before the opening one", "<PKT></X><X>1</PKT>", "X", "d", "", true},
    {"missing closing mark gives the default", "<PKT><X>1</PKT>", "X", "d", "d", false},
    {"a prefix of another tag does not collide", "<PKT><PRC1>5</PRC1><PRC>7</PRC></PKT>", "PRC", "", "7", true},
    {"an inner packet is a value", "<PKT><DATA><PKT><GBN>2</GBN></PKT></DATA></PKT>", "DATA", "",
     "<PKT><GBN>2</GBN></PKT>", true},
    {"first opening and first closing mark", "<PKT><A>1</A><A>2</A></PKT>", "A", "", "1", true},
    {"marks at the very start and end", "<A>1</A>", "A", "d", "1", true},
    {"among many similar tags", "<PKT><TAG1>a</TAG1><TAG12>b</TAG12><TAG123>c</TAG123><TAG1234>d</TAG1234></PKT>",
     "TAG123", "", "c", true},
    {"a longer tag does not match a shorter text", "<A>", "ABCDEFGHIJ", "d", "d", false},
    {"a name only inside longer tags", "<PKT><HOLDTP>2</HOLDTP><HOLDV>9</HOLDV></PKT>", "HOLD", "d", "d", false},
    {"a name only inside a value", "<PKT><MEMO>PRC</MEMO></PKT>", "PRC", "d", "d", false},
    {"a value that equals the default", "<PKT><X>d</X></PKT>", "X", "d", "d", true},
};

// The number is read from the tag N in each row.
struct NumberCase {
    const char* name;
    const char* text;
    std::int64_t def;
    std::int64_t expected;
};

const std::vector<NumberCase> kNumberCases = {
    {"thousands separators", "<PKT><N>1,200</N></PKT>", 0, 1200},
    {"many separators", "<PKT><N>1,234,567</N></PKT>", 0, 1234567},
    {"letters", "<PKT><N>abc</N></PKT>", 7, 0},
    {"missing tag", "<PKT></PKT>", -1, -1},
    {"default beyond 32 bits", "<PKT></PKT>", 5'000'000'000LL, 5'000'000'000LL},
    {"decimal part dropped", "<PKT><N>12.5</N></PKT>", 0, 12},
    {"sign and trailing percent", "<PKT><N>-3%</N></PKT>", 0, -3},
    {"empty value", "<PKT><N></N></PKT>", 9, 0},
    {"leading blanks", "<PKT><N>  42</N></PKT>", 0, 42},
    {"beyond 64 bits saturates", "<PKT><N>99999999999999999999</N></PKT>", 0, std::numeric_limits<std::int64_t>::max()},
    {"below 64 bits saturates", "<PKT><N>-99999999999999999999</N></PKT>", 0, std::numeric_limits<std::int64_t>::min()},
    {"no closing mark", "<PKT><N>12</PKT>", 4, 4},
    {"a value longer than any number",
     "<PKT><N>00000000000000000000000000000000000000000000000000000000000000000000001,234</N></PKT>", 0, 1234},
};

template <class P>
class PacketRules : public ::testing::Test {};
using Variants = ::testing::Types<Packet, EnginePacket>;
// Binds the suite to the two variants, so each TYPED_TEST below is compiled and run once for each;
// it has to stand before them.
TYPED_TEST_SUITE(PacketRules, Variants);

TYPED_TEST(PacketRules, BuildTable)
{
    using P = TypeParam;
    for (const BuildCase& c : kBuildCases) {
        // All rows share the same assertion, so the row's name in the trace is what tells which
        // one failed.
        SCOPED_TRACE(c.name);
        // The condition asks whether a kind is set, not whether it is nonzero, so kind 0 still
        // takes the first branch.
        P p = c.kind ? P(PacketKind{*c.kind}) : P(T<P>(c.text));
        for (const Op& op : c.ops) {
            switch (op.kind) {
            case Op::Add:
                p.AddTag(op.tag, T<P>(op.value));
                break;
            case Op::AddInt:
                p.AddTagInt64(op.tag, op.number);
                break;
            case Op::Set:
                p.SetTag(op.tag, T<P>(op.value));
                break;
            case Op::SetInt:
                p.SetTagInt64(op.tag, op.number);
                break;
            case Op::SetFree:
                p.SetFreeTag(op.tag, T<P>(op.value));
                break;
            case Op::Remove:
                p.RemoveTag(op.tag);
                break;
            // The braces end the life of `source` before the next label; without them the switch
            // could jump past its initialisation, which does not compile.
            case Op::Copy: {
                P source(T<P>(op.value));
                p.CopyTag(op.tag, &source);
                break;
            }
            // A kind of its own, because Copy builds a source even from an empty text and so can
            // never pass null.
            case Op::CopyNull:
                p.CopyTag(op.tag, nullptr);
                break;
            }
        }
        EXPECT_EQ(Utf8<P>(p.GetText()), c.expected);
    }
}

TYPED_TEST(PacketRules, ReadTable)
{
    using P = TypeParam;
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        P p(T<P>(c.text));
        EXPECT_EQ(Utf8<P>(p.GetTag(c.tag, T<P>(c.def))), c.expected);
        EXPECT_EQ(p.Has(c.tag), c.has);
        // The view reads by the same rules, and a found value lies inside the packet's own text.
        const typename P::String def = T<P>(c.def);
        // The default is a named variable because the view may point into it; a temporary would be
        // gone before the checks below read the view.
        const typename P::View view = p.GetTagView(c.tag, def);
        EXPECT_EQ(Utf8<P>(typename P::String(view)), c.expected);
        // Told apart by address, not by content: a found value "d" equal to the default still gets
        // the bounds check, while the default itself lies outside the packet and is left out.
        if (!view.empty() && view.data() != def.data()) {
            EXPECT_GE(view.data(), p.GetText().data());
            EXPECT_LE(view.data() + view.size(), p.GetText().data() + p.GetText().size());
        }
    }
}

// A tag name longer than the marks kept on the stack reads as a short one does.
TYPED_TEST(PacketRules, LongTagNames)
{
    using P = TypeParam;
    // Round brackets matter: in braces, 70 and 'T' would be taken as two characters.
    const std::string name(70, 'T');
    P p(PacketKind{1});
    p.AddTag(name, T<P>("long"));
    p.AddTag("S", T<P>("short"));
    EXPECT_EQ(Utf8<P>(typename P::String(p.GetTagView(name))), "long");
    EXPECT_EQ(Utf8<P>(p.GetTag("S")), "short");
    // Differs from the stored name only in its last character, so a lookup that cut long names
    // short would find "long" here. The temporary default lives to the end of the full expression,
    // and the view is copied into a String before that.
    EXPECT_EQ(Utf8<P>(typename P::String(p.GetTagView(name + "X", T<P>("d")))), "d");
}

// A packet is built from a named kind; a bare number (0 above all, which would pass as a null
// text) does not compile.
static_assert(std::is_constructible_v<Packet, PacketKind> && std::is_constructible_v<EnginePacket, PacketKind>);
// Constructibility counts explicit constructors too, so this rules out P(5) as well as an implicit
// conversion.
static_assert(!std::is_constructible_v<Packet, int> && !std::is_constructible_v<EnginePacket, int>);
// Only the implicit conversion is barred; PacketKind{7}, as the tests write it, stays possible.
static_assert(!std::is_convertible_v<int, PacketKind>);
// So do the categories and the list kinds where a name of theirs is meant, nor is one taken for
// the other.
static_assert(!std::is_convertible_v<int, Category> && !std::is_convertible_v<int, ListKind>);
static_assert(!std::is_convertible_v<Category, int> && !std::is_convertible_v<ListKind, int>);
static_assert(!std::is_convertible_v<Category, ListKind> && !std::is_convertible_v<ListKind, PacketKind>);

// IDX and PROC as the sub-codes' types read them: absent is none, a number past an int's range
// stays past every name instead of wrapping onto one.
TEST(SubCodes, ReadWithinAnIntsRange)
{
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    // The large numbers are picked so that wrapping would land on real names: 4294967397 is 2^32 +
    // 101 and 4294967298 is 2^32 + 2, which cut to 32 bits give the 101 and 2 of the row before.
    // The negative pair are -2^32 + 101 and -2^32 + 2. They must come out as kMax and kMin
    // instead.
    const struct {
        const char16_t* text;
        ListKind list;
        Proc proc;
    } cases[] = {
        {u"<PKT></PKT>", ListKind{}, Proc::kNone},
        {u"<PKT><IDX>101</IDX><PROC>2</PROC></PKT>", lists::kBalance, Proc::kChange},
        {u"<PKT><IDX>4294967397</IDX><PROC>4294967298</PROC></PKT>", ListKind{kMax}, Proc(kMax)},
        {u"<PKT><IDX>-4294967195</IDX><PROC>-4294967294</PROC></PKT>", ListKind{kMin}, Proc(kMin)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ovp::Utf16ToUtf8(c.text));
        const Packet p(c.text);
        EXPECT_EQ(lists::ListOf(p), c.list);
        EXPECT_EQ(ProcOf(p), c.proc);
    }
}

// A text taken over is the packet its copy makes, its '%' spelled the same way.
TYPED_TEST(PacketRules, AdoptedTextIsThePacketOfItsCopy)
{
    using P = TypeParam;
    for (const char* text : {"<PKT><A>1</A></PKT>", "<PKT><A>5%</A><B>%%</B></PKT>", ""}) {
        SCOPED_TRACE(text);
        auto owned = T<P>(text);
        // The right side converts the text afresh, since `owned` has been moved from and can no
        // longer serve for the comparison.
        EXPECT_EQ(P::Adopt(std::move(owned)).GetText(), P(T<P>(text)).GetText());
    }
}

TYPED_TEST(PacketRules, NumberTable)
{
    using P = TypeParam;
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.name);
        P p(T<P>(c.text));
        EXPECT_EQ(p.GetTagInt64("N", c.def), c.expected);
    }
}

// Unlike IDX and PROC, which stop at the int limits, the kind keeps the low 32 bits: 4294967297 is
// 2^32 + 1 and reads as 1. With an inner packet the outer GBN counts, as it comes first, and no
// GBN gives 0.
TYPED_TEST(PacketRules, KindIsTheFirstGbnCutTo32Bits)
{
    using P = TypeParam;
    const struct {
        const char* text;
        int kind;
    } cases[] = {
        {"<PKT><GBN>5001</GBN></PKT>", 5001},
        {"<PKT><GBN>1</GBN><DATA><PKT><GBN>2</GBN></PKT></DATA></PKT>", 1},
        {"<PKT></PKT>", 0},
        {"<PKT><GBN>4294967297</GBN></PKT>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToInt(P(T<P>(c.text)).GetGBN()), c.kind);
    }
}

// Compares the stored code units directly, without T and Utf8, so that a conversion cannot hide
// what the packet holds: one UTF-16 unit against two CP949 bytes for each widened sign.
TEST(PacketVariants, PercentSignsAsEachVariantStoresThem)
{
    EXPECT_EQ(Packet(u"<PKT>5%</PKT>").GetText(), u"<PKT>5\uFF05</PKT>");
    EXPECT_EQ(EnginePacket("<PKT>5%</PKT>").GetText(), "<PKT>5\xA3\xA5</PKT>");
    EXPECT_EQ(EnginePacket::FreeText("a<b>c"), "a\xA3\xBC"
                                               "b\xA3\xBE"
                                               "c");
    EXPECT_EQ(Packet::FreeText(u"a<b>c"), u"a\uFF1Cb\uFF1Ec");
}

}  // namespace
}  // namespace ov
