// What the market lets an order carry, on every order page: prices outside the day's limits or off
// the tick of the stock's market and kind, fields that are not wholly numbers and numbers past what
// any stock trades at are refused before anything is sent, for a buy, a sell and a modification.
#include <gtest/gtest.h>

#include <memory>

#include "platform/text/Codepage.h"
#include "ui/trading/BuyOrder.h"
#include "ui/trading/OrderLimits.h"
#include "ui/trading/PanelControls.h"
#include "ui/trading/SellOrder.h"

namespace ovui {
namespace {

// A stock of `market` (1 KOSPI, 2 KOSDAQ) and kind (ETF when etf is 1) with its day's limits.
std::shared_ptr<const ov::Packet> Stock(int market, int etf, int upper, int lower)
{
    // The limits are stored as plain integers, and a pair of zeros stands for limits that are not
    // known: kNoLimits lets 15,010 through on its tick alone. The packet is returned as const
    // because the cases below share it.
    auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
    p->AddTag("SHCODE", u"035720");
    p->AddTag("HNAME", u"카카오");
    p->AddTagInt64("MARKET", market);
    p->AddTagInt64("ETFGUBUN", etf);
    p->AddTagInt64("UPLMTPRICE", upper);
    p->AddTagInt64("DNLMTPRICE", lower);
    return p;
}

// 133,250 leaves 50 over a tick of 100 and is refused, while 130,100 passes. The limits are 30 %
// either side of 125,000, and both are themselves on the tick.
const auto kKospi = Stock(1, 0, 162500, 87500);       // 125,000 yesterday: tick 100 up to 199,999
const auto kKosdaq = Stock(2, 0, 162500, 87500);      // the same table on KOSDAQ
// The limits span the 500,000 edge, so one stock shows both ticks: 499,500 is a multiple of 500
// and goes, while 500,100 would have to be a multiple of 1,000.
const auto kKosdaqTop = Stock(2, 0, 650000, 350000);  // 500,000 yesterday: tick 500, 1,000 from 500,000
// Around 10,000 a share steps by 10 and this kind by 5, so 10,005 passes here and proves that the
// kind is looked at as well as the price.
const auto kEtf = Stock(1, 1, 13000, 7000);           // tick 5 at any price
const auto kNoLimits = Stock(1, 0, 0, 0);

enum class Page { Buy, Sell, Modify };

// Quantity and price stay the text a user would type, with commas or stray letters, so that
// reading the fields is tested along with the limits.
struct Case {
    const char* name;
    Page page;
    std::shared_ptr<const ov::Packet> stock;
    const char16_t* qty;
    const char16_t* price;
    const char16_t* refusal;  // nullptr: the order goes (confirmed or sent)
};

// Builds the inputs and context of the chosen page and returns the step its order handler answers
// with. Whatever the case does not set is given a value the page accepts, so a refusal can be
// traced to the stock, the quantity or the price.
OrderStep PlaceOrder(const Case& c)
{
    ov::Packet settings(ov::kind::kPlain);
    // With these settings at 0 an accepted order comes back as Kind::Send, the kind the tests
    // compare with.
    settings.AddTagInt64("BUYCF", 0);
    settings.AddTagInt64("SELLCF", 0);
    settings.AddTagInt64("MODIFYCF", 0);
    switch (c.page) {
    case Page::Buy: {
        BuyInputs in;
        in.qtyText = c.qty;
        in.priceText = c.price;
        in.targetText = u"3.0";
        in.cutText = u"-3.0";
        in.holdText = u"-";
        BuyContext ctx;
        ctx.stock = c.stock;
        // Large enough that money is not the reason for a refusal: one share at 3,000,000,000
        // still fits, so that case has to fail on its price.
        ctx.buyable = 10'000'000'000;
        ctx.settings = &settings;
        BuyOrder order;
        return order.OnOrder(in, ctx);
    }
    case Page::Sell: {
        CJanData h;
        h.code = u"035720";
        // A sell needs shares to sell. The accepted cases sell one of these 100, and twenty 9s
        // must be refused with the text for the largest quantity, not one about the holding.
        h.qty = h.sellableQty = 100;
        SellInputs in;
        in.qtyText = c.qty;
        in.priceText = c.price;
        SellContext ctx;
        ctx.stock = c.stock;
        ctx.holding = h;
        // The same holding goes in under its own key, so the selected holding and the balances
        // agree.
        ctx.balances[h.Key()] = h;
        ctx.settings = &settings;
        return SellOnOrder(in, ctx);
    }
    case Page::Modify: {
        ov::grid::AccountRow row;
        // The values go by position, so one added or dropped in the middle shifts those after it.
        // The code matches the one Stock() writes.
        row.fields = {u"035720", u"1005", u"매수", u"10", u"120000", u"0", u"0", u"10",
                      u"0",      u"0",    u"",     u"00", u"0",      u"",  u"0", u""};
        ModifyInputs in;
        in.qtyText = c.qty;
        in.priceText = c.price;
        ModifyContext ctx;
        ctx.order = row;
        ctx.stock = c.stock;
        ctx.settings = &settings;
        return ModifyOnOrder(in, ctx);
    }
    }
    // Not reached for the three pages, which return from their own case; it gives the function a
    // value on the remaining path.
    return {};
}

TEST(OrderLimits, PricesAndNumbersTheExchangeWouldRefuseAreRefusedBeforeSending)
{
    const char16_t* above = u"가격범위를 초과했습니다.";
    const char16_t* below = u"가격범위를 이탈했습니다.";
    const char16_t* tick100 = u"호가단위에 맞지 않는 가격입니다.\n(100원 단위로 입력하세요)";
    const char16_t* tick1000 = u"호가단위에 맞지 않는 가격입니다.\n(1,000원 단위로 입력하세요)";
    const char16_t* tick5 = u"호가단위에 맞지 않는 가격입니다.\n(5원 단위로 입력하세요)";
    const char16_t* qtyNotNumber = u"수량은 숫자로만 입력하세요.";
    const char16_t* priceNotNumber = u"가격은 숫자로만 입력하세요.";
    const char16_t* tooMany = u"수량은 99,999,999주까지 입력할 수 있습니다.";
    // Prices in the limit cases are on the tick, as 163,000 and 87,000 are, so the limit alone can
    // refuse them. Without known limits a price is still capped: 3,000,000,000 gets the same text
    // as one above the upper limit.
    const Case cases[] = {
        // The day's limits, on every page.
        {"buy above the upper limit", Page::Buy, kKospi, u"1", u"163,000", above},
        {"sell above the upper limit", Page::Sell, kKospi, u"1", u"170,000", above},
        {"sell below the lower limit", Page::Sell, kKospi, u"1", u"87,000", below},
        {"modify above the upper limit", Page::Modify, kKospi, u"1", u"170,000", above},
        {"modify below the lower limit", Page::Modify, kKospi, u"1", u"87,000", below},
        {"sell at the upper limit", Page::Sell, kKospi, u"1", u"162,500", nullptr},
        // The tick of the stock's market and kind.
        {"buy off the KOSPI tick", Page::Buy, kKospi, u"1", u"133,250", tick100},
        {"sell off the KOSPI tick", Page::Sell, kKospi, u"1", u"133,250", tick100},
        {"modify off the KOSPI tick", Page::Modify, kKospi, u"1", u"133,250", tick100},
        {"buy on the KOSPI tick", Page::Buy, kKospi, u"1", u"130,100", nullptr},
        {"buy on the KOSDAQ tick", Page::Buy, kKosdaq, u"1", u"133,300", nullptr},
        {"buy off the KOSDAQ tick from 500,000", Page::Buy, kKosdaqTop, u"1", u"500,100", tick1000},
        {"buy on the KOSDAQ tick under 500,000", Page::Buy, kKosdaqTop, u"1", u"499,500", nullptr},
        {"buy at 1,501", Page::Buy, kNoLimits, u"1", u"1,501", nullptr},
        {"buy at 15,010", Page::Buy, kNoLimits, u"1", u"15,010", nullptr},
        {"buy off the ETF tick", Page::Buy, kEtf, u"1", u"10,003", tick5},
        {"buy on the ETF tick, off the stock tick", Page::Buy, kEtf, u"1", u"10,005", nullptr},
        {"tick without known limits", Page::Sell, kNoLimits, u"1", u"20,020",
         u"호가단위에 맞지 않는 가격입니다.\n(50원 단위로 입력하세요)"},
        // Fields that are not wholly numbers.
        {"buy quantity 1a0", Page::Buy, kKospi, u"1a0", u"133,500", qtyNotNumber},
        {"sell quantity 1a0", Page::Sell, kKospi, u"1a0", u"133,500", qtyNotNumber},
        {"modify quantity 1a0", Page::Modify, kKospi, u"1a0", u"133,500", qtyNotNumber},
        {"buy price abc", Page::Buy, kKospi, u"1", u"abc", priceNotNumber},
        {"sell price abc", Page::Sell, kKospi, u"1", u"abc", priceNotNumber},
        {"modify price 13o,000", Page::Modify, kKospi, u"1", u"13o,000", priceNotNumber},
        // Numbers past what any stock trades at.
        {"buy twenty 9s", Page::Buy, kKospi, u"99999999999999999999", u"133,500", tooMany},
        {"sell twenty 9s", Page::Sell, kKospi, u"99999999999999999999", u"133,500", tooMany},
        {"buy at 3,000,000,000 without limits", Page::Buy, kNoLimits, u"1", u"3,000,000,000", above},
        {"sell at twenty 9s", Page::Sell, kKospi, u"1", u"99999999999999999999", above},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrderStep s = PlaceOrder(c);
        if (c.refusal) {
            // ASSERT leaves the whole test at the first case that is not refused, since the text
            // and focus checked next belong to a message. The packet text printed shows what would
            // have been sent.
            ASSERT_EQ(s.kind, OrderStep::Kind::Message) << ovp::Utf16ToUtf8(s.packet.GetText());
            EXPECT_EQ(ovp::Utf16ToUtf8(s.text), ovp::Utf16ToUtf8(c.refusal));
            // A refusal must also name a field to put the cursor in.
            EXPECT_NE(s.focus, OrderStep::Focus::None);
        } else {
            EXPECT_EQ(s.kind, OrderStep::Kind::Send) << ovp::Utf16ToUtf8(s.text);
        }
    }
}

// The price arrows of every page step to the next price of the grid: across a band edge by the
// tick of the band they land in (no price passed over), never past the day's limits.
TEST(OrderLimits, PriceArrowsStepAcrossBandEdgesToTheNextPrice)
{
    // Limits this wide keep the band edges from 2,000 to 500,000 inside the range, so the arrows
    // there are decided by the tick and not by the limits.
    const auto wide = Stock(2, 0, 900000, 1000);
    // From 2,000 the step up is 5, but the step down lands in the band below, where the tick is 1,
    // giving 1,999 and not 1,995. At a limit the arrow leaves the price where it is: 162,500 stays
    // 162,500 going up.
    const struct {
        std::shared_ptr<const ov::Packet> stock;
        std::int64_t price, up, down;
    } cases[] = {
        {wide, 2000, 2005, 1999},       {wide, 5000, 5010, 4995},         {wide, 20000, 20050, 19990},
        {wide, 50000, 50100, 49950},    {wide, 200000, 200500, 199900},   {wide, 500000, 501000, 499500},
        {wide, 199900, 200000, 199800}, {kKospi, 162500, 162500, 162400}, {kKospi, 87500, 87600, 87500},
        {kEtf, 10000, 10005, 9995},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(StepOrderPrice(*c.stock, c.price, 0, 1), c.up);
        EXPECT_EQ(StepOrderPrice(*c.stock, c.price, 0, -1), c.down);
    }
    // An empty price steps from the quote.
    EXPECT_EQ(StepOrderPrice(*wide, 0, 200000, -1), 199900);
}

TEST(OrderLimits, StrategyPercentagesOfABuyAreNumbersWithinWhatAPriceCanMove)
{
    // The text in front of the colon tells which of the two fields was refused. 99,999,999,999 is
    // read as a number despite its commas, so it fails on the range, and -100 lies just outside
    // the lowest stop of -99.99.
    const struct {
        const char* name;
        const char16_t *target, *cut;
        const char16_t* refusal;
    } cases[] = {
        {"plain", u"3.0", u"-3.0", nullptr},
        {"a target of letters", u"3x", u"-3.0", u"목표가: 숫자로만 입력하세요."},
        {"a target past ten times", u"99,999,999,999", u"-3.0", u"목표가: -1000.00% ~ 1000.00% 사이로 입력하세요."},
        {"a stop at -100 %", u"3.0", u"-100", u"손절가: -99.99% ~ 99.99% 사이로 입력하세요."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ov::Packet settings(ov::kind::kPlain);
        settings.AddTagInt64("BUYCF", 0);
        BuyInputs in;
        // One share at 133,500 is on the tick, within the limits and covered by the buyable
        // amount, which leaves the percentages as the only thing to refuse.
        in.qtyText = u"1";
        in.priceText = u"133,500";
        in.targetText = c.target;
        in.cutText = c.cut;
        in.holdText = u"-";
        BuyContext ctx;
        ctx.stock = kKospi;
        ctx.buyable = 10'000'000;
        ctx.settings = &settings;
        BuyOrder order;
        const BuyStep s = order.OnOrder(in, ctx);
        if (c.refusal) {
            ASSERT_EQ(s.kind, BuyStep::Kind::Message);
            EXPECT_EQ(ovp::Utf16ToUtf8(s.text), ovp::Utf16ToUtf8(c.refusal));
        } else {
            EXPECT_EQ(s.kind, BuyStep::Kind::Send) << ovp::Utf16ToUtf8(s.text);
        }
    }
}

// The buy panel's amount preview: a figure only for what an order would take.
TEST(OrderLimits, ThePreviewAmountIsOnlyForFieldsAnOrderWouldTake)
{
    // An empty quantity counts as zero and gives 0, whereas letters, a minus sign or a decimal
    // point give no amount at all. The commas are optional: 1,000 times 4830 is 4,830,000.
    struct Case {
        const char16_t *qty, *price;
        std::optional<std::int64_t> amount;
    } cases[] = {
        {u"10", u"4,830", 48'300},        {u"1,000", u"4830", 4'830'000},   {u"", u"4,830", 0},
        {u"1a0", u"4,830", std::nullopt}, {u"-5", u"48,300", std::nullopt}, {u"10", u"4.8", std::nullopt},
        {u"10", u"48x", std::nullopt},
    };
    // Optionals are compared here, so an amount of 0 does not pass for a missing one.
    for (const Case& c : cases)
        EXPECT_EQ(PreviewAmount(c.qty, c.price), c.amount)
            << ovp::Utf16ToUtf8(c.qty) << " x " << ovp::Utf16ToUtf8(c.price);
}

TEST(OrderLimits, AmountsOfTypedFieldsHoldAtTheBounds)
{
    // 99,999,999 is the largest quantity the order pages accept; its square is far below the
    // 64-bit maximum and must come out exact.
    EXPECT_EQ(SaturatingProduct(99'999'999, 99'999'999), 9'999'999'800'000'001LL);
    // A product too large for 64 bits stops at the bound on the side of its sign instead of
    // wrapping round to a believable wrong amount.
    EXPECT_EQ(SaturatingProduct(INT64_MAX, 3'000'000'000LL), INT64_MAX);
    EXPECT_EQ(SaturatingProduct(-INT64_MAX, 2), INT64_MIN);
}

}  // namespace
}  // namespace ovui
