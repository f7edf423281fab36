// Where each relay packet goes, as one table; the engine link's code list read by every quote
// while the balance pane replaces it; the login packet's exact text.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ui/core/link/LinkLists.h"
#include "ui/core/relay/RelayRoute.h"

namespace ovui {
namespace {

TEST(RelayRoute, Table)
{
    struct Case {
        const char16_t* packet;
        bool view, player;
        const char16_t* codes;
        RelayRoute expected;  // hub, view, link, player, live, consent
    };
    const Case cases[] = {
        {u"<PKT><GBN>3003</GBN></PKT>", true, false, u"", {false, true}},
        {u"<PKT><GBN>4001</GBN></PKT>", true, false, u"", {false, true}},
        {u"<PKT><GBN>3001</GBN></PKT>", true, true, u"", {false, false, false, true}},
        {u"<PKT><GBN>3018</GBN></PKT>", true, false, u"", {}},  // no player: dropped
        {u"<PKT><GBN>900000</GBN></PKT>", true, false, u"", {false, false, true}},
        {u"<PKT><GBN>3025</GBN></PKT>", true, false, u"", {false, false, true}},
        {u"<PKT><GBN>8004</GBN></PKT>", true, false, u"", {false, false, false, false, true}},
        {u"<PKT><GBN>8007</GBN></PKT>", true, false, u"", {false, false, false, false, false, true}},
        {u"<PKT><GBN>2002</GBN><RES>JIF</RES></PKT>", true, false, u"", {true}},
        {u"<PKT><GBN>2002</GBN><RES>hoga</RES></PKT>", true, false, u"", {false, true}},
        {u"<PKT><GBN>2002</GBN><RES>Yk</RES></PKT>", true, false, u"", {false, true}},
        // "jif" in lower case falls to the last rule.
        {u"<PKT><GBN>2002</GBN><RES>jif</RES><STKCD>000001</STKCD></PKT>", true, false, u"", {true, true}},
        {u"<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD></PKT>",
         true,
         false,
         u"000660|005930|",
         {true, true, true}},
        {u"<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>005930</STKCD></PKT>", false, false, u"000660|", {true}},
        {u"<PKT><GBN>2002</GBN><RES>CPRC</RES></PKT>", false, false, u"", {true, false, true}},  // empty code
        {u"<PKT><GBN>3007</GBN></PKT>", true, false, u"", {true}},
        {u"<PKT><GBN>12345</GBN></PKT>", true, false, u"", {true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RouteRelayPacket(ov::Packet(c.packet), c.view, c.player, c.codes), c.expected)
            << std::string(c.packet, c.packet + std::char_traits<char16_t>::length(c.packet)).size();
}

// The socket's thread routes quotes by the code list while the balance pane replaces it: each
// quote sees one whole list, a list taken stays as it was, and reads between two changes share
// one list.
TEST(RelayRoute, QuotesReadTheLinksCodeListWhileItIsReplaced)
{
    LinkLists lists;
    const std::u16string withKakao = u"005930|035720|", without = u"005930|000660|";
    lists.SetCodeList(without);
    EXPECT_EQ(lists.CodeList(), lists.CodeList());
    std::atomic<bool> done{false};
    std::thread pane([&] {
        for (int i = 0; i < 2000; ++i)
            lists.SetCodeList(i % 2 ? without : withKakao);
        done = true;
    });
    const ov::Packet quote(u"<PKT><GBN>2002</GBN><RES>CPRC</RES><STKCD>035720</STKCD></PKT>");
    int routed = 0;
    while (!done || routed == 0) {
        const auto codes = lists.CodeList();
        const std::u16string seen = *codes;
        ASSERT_TRUE(seen == withKakao || seen == without);
        EXPECT_EQ(RouteRelayPacket(quote, true, false, *codes).link, seen == withKakao);
        EXPECT_EQ(*codes, seen);
        ++routed;
    }
    pane.join();
    EXPECT_EQ(*lists.CodeList(), without);
}

TEST(RelayRoute, LoginPacket)
{
    EXPECT_EQ(RelayLoginPacket(1234).GetText(),
              u"<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>");
}

}  // namespace
}  // namespace ovui
