// The buy order without its window: the exact 1006 packet, the refusals in their order, the cash
// rule, the credit query and its answers (the order follows only the answer it waited for), the
// direct path's strategy rules and what the confirmation's acceptance leaves in the order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/text/Codepage.h"
#include "ui/trading/BuyOrder.h"

namespace ovui {
namespace {

std::shared_ptr<const ov::Packet> Stock(int upper = 13000, int lower = 7000)
{
    auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
    p->AddTag("SHCODE", u"005930");
    p->AddTag("HNAME", u"삼성전자<LOANDT>20260101</LOANDT>");
    p->AddTagInt64("MARKET", 1);
    p->AddTagInt64("ETFGUBUN", 0);
    p->AddTagInt64("UPLMTPRICE", upper);
    p->AddTagInt64("DNLMTPRICE", lower);
    p->AddTagInt64("KPRC", 10000);
    return p;
}

struct Fixture {
    ov::Packet settings{ov::kind::kPlain};
    BuyInputs in;
    BuyContext ctx;
    bool held = false;
    Fixture()
    {
        settings.AddTagInt64("BUYCF", 0);
        in.priceText = u"10,000";
        in.qtyText = u"10";
        in.targetText = u"3.0";
        in.cutText = u"-3.0";
        in.holdText = u"-";
        ctx.stock = Stock();
        ctx.currentPrice = 10000;
        ctx.bestOffer = 10050;
        ctx.buyable = 1000000;
        ctx.tradeDate = 20261215;
        ctx.settings = &settings;
        ctx.holds = [this](std::u16string_view, bool) { return held; };
    }
};

std::vector<std::string> Tags(const ov::Packet& p)
{
    std::vector<std::string> tags;
    const std::u16string& t = p.GetText();
    for (std::size_t i = 5; (i = t.find(u'<', i)) != std::u16string::npos; ++i) {
        if (t[i + 1] == u'/')
            continue;
        const auto end = t.find(u'>', i);
        tags.emplace_back(t.begin() + static_cast<std::ptrdiff_t>(i) + 1, t.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return tags;
}

TEST(BuyOrder, TheDirectOrderCarriesItsTagsInOrder)
{
    Fixture f;
    BuyOrder order;
    const BuyStep s = order.OnOrder(f.in, f.ctx);
    ASSERT_EQ(s.kind, BuyStep::Kind::Send) << ovp::Utf16ToUtf8(s.text);
    EXPECT_EQ(Tags(s.packet), (std::vector<std::string>{"GBN", "IDX", "SHCODE", "PRC", "QTY", "HOCODE", "HOCODE_NM",
                                                        "SINCODE", "SINCODE_S", "TARGET", "CUT", "HOLDTP", "YMD",
                                                        "TARGETBJ", "SCNT", "SSEC", "ISJAN"}));
    EXPECT_EQ(s.packet.GetText(),
              u"<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE><PRC>10000</PRC><QTY>10</QTY>"
              u"<HOCODE>00</HOCODE><HOCODE_NM>지정가</HOCODE_NM><SINCODE>000</SINCODE><SINCODE_S>00</SINCODE_S>"
              u"<TARGET>3.00</TARGET><CUT>-3.00</CUT><HOLDTP>1</HOLDTP><YMD>20261215</YMD><TARGETBJ>50</TARGETBJ>"
              u"<SCNT>10</SCNT><SSEC>10</SSEC><ISJAN>0</ISJAN></PKT>");
}

TEST(BuyOrder, RefusalsInTheirOrder)
{
    using K = BuyStep::Kind;
    using B = BuyStep::Box;
    using F = BuyStep::Focus;
    struct Case {
        const char* name;
        void (*set)(Fixture&);
        K kind;
        const char16_t* text;
        B box;
        F focus;
        std::int64_t sentPrice;  // for a sent order
    };
    const Case cases[] = {
        {"a limit order above the upper limit", [](Fixture& f) { f.in.priceText = u"13,050"; }, K::Message,
         u"가격범위를 초과했습니다.", B::Order, F::Price, 0},
        {"a limit order below the lower limit", [](Fixture& f) { f.in.priceText = u"6,990"; }, K::Message,
         u"가격범위를 이탈했습니다.", B::Order, F::Price, 0},
        {"a market order: price 0 and no limit test",
         [](Fixture& f) {
             f.in.priceTypeRow = 1;
             f.in.priceText = u"99,999";
         },
         K::Send, nullptr, B::Ok, F::None, 0},
        {"no limits in the master: no limit test",
         [](Fixture& f) {
             f.ctx.stock = Stock(0, 0);
             f.in.priceText = u"20,000";
             f.in.qtyText = u"1";
         },
         K::Send, nullptr, B::Ok, F::None, 20000},
        {"no limits and no price", [](Fixture& f) { f.ctx.stock = Stock(0, 0), f.in.priceText = u"0"; }, K::Message,
         u"가격을 설정하세요!", B::Order, F::Price, 0},
        {"no limits and a negative price", [](Fixture& f) { f.ctx.stock = Stock(0, 0), f.in.priceText = u"-500"; },
         K::Message, u"가격을 설정하세요!", B::Order, F::Price, 0},
        {"quantity 0 before the orderable check",
         [](Fixture& f) {
             f.in.qtyText = u"0";
             f.ctx.buyable = 0;
         },
         K::Message, u"수량을입력하세요", B::Order, F::Quantity, 0},
        {"a negative quantity", [](Fixture& f) { f.in.qtyText = u"-5"; }, K::Message, u"수량을입력하세요", B::Order,
         F::Quantity, 0},
        {"99 orderable (fee 2,000), 100 asked", [](Fixture& f) { f.in.qtyText = u"100"; }, K::Message,
         u"주문가능수량을 초과했습니다.", B::Ok, F::Quantity, 0},
        {"99 orderable, 99 asked", [](Fixture& f) { f.in.qtyText = u"99"; }, K::Send, nullptr, B::Ok, F::None, 10000},
        {"a market cash order counts at the upper limit",
         [](Fixture& f) {
             f.in.priceTypeRow = 1;
             f.in.qtyText = u"77";  // 998,000 / 13,000 = 76.8
         },
         K::Message, u"주문가능수량을 초과했습니다.", B::Ok, F::Quantity, 0},
        {"a positive stop on the direct path", [](Fixture& f) { f.in.cutText = u"1.5"; }, K::Message,
         u"손절가설정을 확인하세요", B::Ok, F::None, 0},
        {"a positive stop for a held stock goes as it is",
         [](Fixture& f) {
             f.in.cutText = u"1.5";
             f.held = true;
         },
         K::Send, nullptr, B::Ok, F::None, 10000},
        // A line on the buy price sells right after the buy: refused as the confirmation refuses it.
        {"a stop of 0 is refused as with the confirmation", [](Fixture& f) { f.in.cutText = u"0"; }, K::Message,
         u"손절선은 0% 미만이어야 합니다.", B::Ok, F::None, 0},
        {"a target of 0 is refused as with the confirmation", [](Fixture& f) { f.in.targetText = u"0"; }, K::Message,
         u"목표선은 0% 초과이어야 합니다.", B::Ok, F::None, 0},
        {"a target of -0.00 too", [](Fixture& f) { f.in.targetText = u"-0.00"; }, K::Message,
         u"목표선은 0% 초과이어야 합니다.", B::Ok, F::None, 0},
        {"a held stock keeps its strategy: a target of 0 goes unread",
         [](Fixture& f) {
             f.in.targetText = u"0";
             f.held = true;
         },
         K::Send, nullptr, B::Ok, F::None, 10000},
        {"a stop that rounds to 0.01 is positive", [](Fixture& f) { f.in.cutText = u"0.005"; }, K::Message,
         u"손절가설정을 확인하세요", B::Ok, F::None, 0},
        {"no stock loaded", [](Fixture& f) { f.ctx.stock.reset(); }, K::Message, u"종목을 선택하세요!", B::Ok, F::None,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.set(f);
        BuyOrder order;
        const BuyStep s = order.OnOrder(f.in, f.ctx);
        ASSERT_EQ(s.kind, c.kind) << ovp::Utf16ToUtf8(s.text);
        if (c.kind == K::Message) {
            EXPECT_EQ(s.text, c.text);
            EXPECT_EQ(s.box, c.box);
            EXPECT_EQ(s.focus, c.focus);
            EXPECT_EQ(s.title, c.box == B::Order || c.focus != F::None || s.text == u"종목을 선택하세요!"
                                   ? u"주문에러"
                                   : u"오르반트레이더V2");
        } else {
            EXPECT_EQ(s.packet.GetTagInt64("PRC", -1), c.sentPrice);
        }
    }
}

TEST(BuyOrder, CashRule)
{
    struct Case {
        std::int64_t buyable, price, qty;
    };
    const Case cases[] = {
        {1000000, 10000, 99},                                                   // (1,000,000 - 2,000) / 10,000 = 99.8
        {1000000, 0, 0},      {0, 10000, 0}, {1000000000000, 1, 998000000000},  // beyond 32 bits: kept whole
        {-50000, 1000, -50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CashOrderableQty(c.buyable, c.price), c.qty) << c.buyable << " / " << c.price;

    // "가" on cash writes the quantity; a negative one as 0.
    Fixture f;
    BuyOrder order;
    BuyStep s = order.QueryOrderableQty(f.in, f.ctx, false);
    ASSERT_EQ(s.kind, BuyStep::Kind::Quantity);
    EXPECT_EQ(s.text, u"99");
    f.ctx.buyable = -50000;
    EXPECT_EQ(order.QueryOrderableQty(f.in, f.ctx, false).text, u"0");
    f.in.priceText = u"0";
    s = order.QueryOrderableQty(f.in, f.ctx, false);
    EXPECT_EQ(s.kind, BuyStep::Kind::Message);
    EXPECT_EQ(s.text, u"가격을 설정하세요!");
    // A market-like type (the price field disabled) counts at the upper limit.
    f.ctx.buyable = 1000000;
    f.in.priceEnabled = false;
    EXPECT_EQ(order.QueryOrderableQty(f.in, f.ctx, false).text, u"76");
}

ov::Packet AnswerTo(const ov::Packet& query, const char16_t* extra)
{
    std::u16string text = query.GetText();
    text.insert(text.rfind(u"</PKT>"), extra);
    return ov::Packet(std::u16string_view(text));
}

TEST(BuyOrder, CreditOrderWaitsForTheAnswerItAskedFor)
{
    Fixture f;
    f.in.credit = true;
    BuyOrder order;
    // The first credit order sends only the query.
    const BuyStep q = order.OnOrder(f.in, f.ctx);
    ASSERT_EQ(q.kind, BuyStep::Kind::Query);
    EXPECT_EQ(q.packet.GetText(), u"<PKT><GBN>1006</GBN><IDX>8</IDX><BS>2</BS><SHCODE>005930</SHCODE><SIN>1</SIN>"
                                  u"<PRC>10000</PRC><BUYCALL>1</BUYCALL></PKT>");
    // A second press while it waits sends nothing more.
    EXPECT_EQ(order.OnOrder(f.in, f.ctx).kind, BuyStep::Kind::None);
    EXPECT_EQ(order.QueryOrderableQty(f.in, f.ctx, false).kind, BuyStep::Kind::None);

    struct Case {
        const char* name;
        const char16_t* extra;
        const char16_t* otherCode;  // the answer names another stock
        bool rerun;
        BuyStep::Kind kind;
        std::int64_t kept;
        bool stillPending;
    };
    const Case cases[] = {
        {"an answer for another stock", u"<QTY>500</QTY>", u"000660", false, BuyStep::Kind::None, -1, true},
        {"a refusal", u"<ERR>1</ERR>", nullptr, false, BuyStep::Kind::Message, -1, false},
        {"the answer", u"<QTY>500</QTY>", nullptr, true, BuyStep::Kind::None, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuyOrder o;
        const BuyStep sent = o.OnOrder(f.in, f.ctx);
        ASSERT_EQ(sent.kind, BuyStep::Kind::Query);
        ov::Packet answer = AnswerTo(sent.packet, c.extra);
        if (c.otherCode)
            answer.SetTag("SHCODE", c.otherCode);
        const BuyOrder::Answer a = o.OnOrderableAnswer(answer, f.in, f.ctx);
        EXPECT_EQ(a.rerun, c.rerun);
        EXPECT_EQ(a.step.kind, c.kind);
        EXPECT_EQ(o.CreditOrderableQty(), c.kept);
        EXPECT_EQ(o.QueryPending(), c.stillPending);
        if (!c.rerun)
            continue;
        // The order follows with the kept quantity, on credit; a second order needs no query.
        for (int round = 0; round < 2; ++round) {
            const BuyStep s = o.OnOrder(f.in, f.ctx);
            ASSERT_EQ(s.kind, BuyStep::Kind::Send);
            EXPECT_EQ(s.packet.GetTag("SINCODE"), u"003");
            EXPECT_EQ(s.packet.GetTag("SINCODE_S"), u"03");
        }
        f.in.qtyText = u"501";
        EXPECT_EQ(o.OnOrder(f.in, f.ctx).text, u"주문가능수량을 초과했습니다.");
        f.in.qtyText = u"10";
        // A new stock forgets the quantity: the next credit order asks again.
        o.Reset();
        EXPECT_EQ(o.OnOrder(f.in, f.ctx).kind, BuyStep::Kind::Query);
    }

    // A stale answer (the price changed since the query) and one arriving after the stock changed.
    BuyOrder o;
    const BuyStep sent = o.OnOrder(f.in, f.ctx);
    ov::Packet answer = AnswerTo(sent.packet, u"<QTY>500</QTY>");
    answer.SetTagInt64("PRC", 9990);
    EXPECT_FALSE(o.OnOrderableAnswer(answer, f.in, f.ctx).rerun);
    o.Reset();
    EXPECT_FALSE(o.OnOrderableAnswer(AnswerTo(sent.packet, u"<QTY>500</QTY>"), f.in, f.ctx).rerun);
    EXPECT_EQ(o.CreditOrderableQty(), -1);

    // "가" on credit: the answer writes the quantity and keeps it.
    BuyOrder g;
    const BuyStep gq = g.QueryOrderableQty(f.in, f.ctx, false);
    ASSERT_EQ(gq.kind, BuyStep::Kind::Query);
    EXPECT_EQ(gq.packet.GetTag("BUYCALL", u"none"), u"none");
    const BuyOrder::Answer ga = g.OnOrderableAnswer(AnswerTo(gq.packet, u"<QTY>1234</QTY>"), f.in, f.ctx);
    EXPECT_FALSE(ga.rerun);
    EXPECT_EQ(ga.step.kind, BuyStep::Kind::Quantity);
    EXPECT_EQ(ga.step.text, u"1,234");
    EXPECT_EQ(g.CreditOrderableQty(), 1234);
    // With the market box, the query asks at the upper limit.
    BuyOrder m;
    f.in.marketBox = true;
    f.in.priceEnabled = false;
    EXPECT_EQ(m.QueryOrderableQty(f.in, f.ctx, false).packet.GetTagInt64("PRC", 0), 13000);
}

TEST(BuyOrder, StrategyTagsOnTheDirectPath)
{
    struct Case {
        const char* name;
        int holdRow;
        const char16_t* hold;
        const char16_t* qty;
        const char16_t* target;
        bool marketBox;
        int priceRow;
        std::int64_t holdTp;
        const char16_t* holdV;      // nullptr: absent
        std::int64_t holdVPrc;      // -1: absent
        const char16_t* targetTag;  // TARGET as sent
    };
    const Case cases[] = {
        {"a full-sell type falls back when the first target sells nothing", 5, u"-", u"1", u"3", false, 0, 2, nullptr,
         -1, u"3.00"},
        {"a full-sell type stays with enough shares", 5, u"-", u"2", u"3", false, 0, 6, nullptr, -1, u"3.00"},
        {"a positive hold value for type 3 is negated", 2, u"2", u"10", u"3", false, 0, 3, u"-2.00", -1, u"3.00"},
        {"a target typed negative is sent positive", 0, u"-", u"10", u"-3", false, 0, 1, nullptr, -1, u"3.00"},
        {"type 4 with an empty hold value takes the price", 3, u"", u"10", u"3", false, 0, 4, u"10000", 10000, u"3.00"},
        {"type 4, empty, market box: the best offer", 3, u"", u"10", u"3", true, 1, 4, u"10050", 10050, u"3.00"},
        {"type 8 with a typed price", 7, u"9,500", u"10", u"3", false, 0, 8, u"9500", 9500, u"3.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.in.holdTypeRow = c.holdRow;
        f.in.holdText = c.hold;
        f.in.qtyText = c.qty;
        f.in.targetText = c.target;
        f.in.marketBox = c.marketBox;
        f.in.priceTypeRow = c.priceRow;
        BuyOrder order;
        const BuyStep s = order.OnOrder(f.in, f.ctx);
        ASSERT_EQ(s.kind, BuyStep::Kind::Send) << ovp::Utf16ToUtf8(s.text);
        EXPECT_EQ(s.packet.GetTagInt64("HOLDTP", 0), c.holdTp);
        EXPECT_EQ(s.packet.GetTag("HOLDV", u"absent"), c.holdV ? c.holdV : u"absent");
        EXPECT_EQ(s.packet.GetTagInt64("HOLDV_PRC", -1), c.holdVPrc);
        EXPECT_EQ(s.packet.GetTag("TARGET"), c.targetTag);
    }
    // No best offer: the upper limit stands for it.
    Fixture f;
    f.ctx.bestOffer = 0;
    f.in.holdTypeRow = 3;
    f.in.holdText = u"";
    f.in.marketBox = true;
    f.in.priceTypeRow = 1;
    f.in.qtyText = u"1";
    BuyOrder order;
    EXPECT_EQ(order.OnOrder(f.in, f.ctx).packet.GetTagInt64("HOLDV_PRC", 0), 13000);
}

TEST(BuyOrder, ConfirmationPathAndWhatItsAcceptanceSends)
{
    Fixture f;
    f.settings.SetTagInt64("BUYCF", 1);
    f.in.holdTypeRow = 3;
    f.in.holdText = u"9,800";
    BuyOrder order;
    BuyStep s = order.OnOrder(f.in, f.ctx);
    ASSERT_EQ(s.kind, BuyStep::Kind::Confirm);
    EXPECT_EQ(s.packet.GetTag("TIT"), u"매수주문확인");
    EXPECT_EQ(s.packet.GetTagInt64("WW", 0), 510);
    EXPECT_EQ(s.packet.GetTagInt64("HH", 0), 510);
    EXPECT_EQ(s.packet.GetTagInt64("CPRC", 0), 10000);
    EXPECT_EQ(s.packet.GetTagInt64("HOPRC", 0), 10050);
    // The master's name arrives as free text: its '<' cannot open a tag of its own.
    EXPECT_EQ(s.packet.GetTag("LOANDT", u"none"), u"none");
    EXPECT_EQ(s.packet.GetTag("HNAME"), u"삼성전자＜LOANDT＞20260101＜/LOANDT＞");

    const ov::Packet sent = BuyOrder::ConfirmAccepted(s.packet);
    for (const char* tag : {"TIT", "WW", "HH", "CPRC", "HOPRC", "HNAME", "MARKET", "ETFGUBUN"})
        EXPECT_EQ(sent.GetTag(tag, u"gone"), u"gone") << tag;
    EXPECT_EQ(sent.GetTag("HOLDV"), u"9800");
    EXPECT_EQ(sent.GetTagInt64("QTY", 0), 10);

    // While a confirmation is open, a second press shows none.
    order.confirming = true;
    EXPECT_EQ(order.OnOrder(f.in, f.ctx).kind, BuyStep::Kind::None);
    order.confirming = false;

    // Nothing to base the strategy's prices on (a credit market order of a stock without limits or
    // offers): refused before the confirmation.
    f.ctx.bestOffer = 0;
    f.ctx.stock = Stock(0, 0);
    f.in.priceTypeRow = 1;
    f.in.marketBox = true;
    f.in.priceEnabled = false;
    f.in.priceText = u"0";
    f.in.credit = true;
    BuyOrder credit;
    const BuyStep q = credit.OnOrder(f.in, f.ctx);
    ASSERT_EQ(q.kind, BuyStep::Kind::Message);
    EXPECT_EQ(q.text, u"가격을 설정하세요!");
    f.ctx.stock = Stock(13000, 7000);
    const BuyStep q2 = credit.OnOrder(f.in, f.ctx);
    ASSERT_EQ(q2.kind, BuyStep::Kind::Query);
    ASSERT_TRUE(credit.OnOrderableAnswer(AnswerTo(q2.packet, u"<QTY>500</QTY>"), f.in, f.ctx).rerun);
    f.ctx.stock = Stock(0, 0);
    s = credit.OnOrder(f.in, f.ctx);
    EXPECT_EQ(s.kind, BuyStep::Kind::Message);
    EXPECT_EQ(s.text, u"가격을 설정하세요!");
}

}  // namespace
}  // namespace ovui
