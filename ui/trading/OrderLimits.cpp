/*
 * Turns the text of an order's or strategy's fields into numbers, and checks a price against one
 * stock's limits and tick. The readers know nothing of the stock: they return a value together
 * with a refusal text, and the value counts only while that text is empty. A limit price therefore
 * takes two steps, ReadPrice on the text and then PriceRefusal on the number with the stock's
 * packet.
 */
#include "ui/trading/OrderLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"

namespace ovui {
namespace {

bool Blank(std::u16string_view text)
{
    for (char16_t c : text)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

int TickOf(std::int64_t price, const ov::Packet& stock)
{
    // A positive ETFGUBUN settles the tick at 5 whatever the price; other stocks go by price and
    // market.
    if (stock.GetTagInt64(ov::tag::ETFGUBUN, 0) > 0)
        return 5;
    return ov::GetTickSize(static_cast<int>(price), static_cast<int>(stock.GetTagInt64(ov::tag::MARKET, 0)));
}

}  // namespace

FieldValue ReadQuantity(std::u16string_view text)
{
    if (Blank(text))
        return {};
    const auto v = ov::ReadWholeNumber(text);
    if (!v)
        return {0, u"수량은 숫자로만 입력하세요."};
    if (*v > kMaxOrderQty)
        return {*v, u"수량은 " + ov::FormatNumberWithCommas(kMaxOrderQty, false) + u"주까지 입력할 수 있습니다."};
    return {*v, {}};
}

FieldValue ReadPrice(std::u16string_view text)
{
    if (Blank(text))
        return {};
    const auto v = ov::ReadWholeNumber(text);
    if (!v)
        return {0, u"가격은 숫자로만 입력하세요."};
    if (*v > kMaxOrderPrice)
        return {*v, u"가격범위를 초과했습니다."};
    return {*v, {}};
}

PercentValue ReadPercent(std::u16string_view text, std::u16string_view what, double lowest, double highest)
{
    const auto v = ov::ReadDecimalNumber(text);
    if (!v)
        return {0, std::u16string(what) + u": 숫자로만 입력하세요."};
    // Negating the whole range test also refuses a NaN, for which both comparisons are false.
    if (!(*v >= lowest && *v <= highest))
        return {*v, std::u16string(what) + u": " + ov::FormatFixed2(lowest, false) + u"% ~ " +
                        ov::FormatFixed2(highest, false) + u"% 사이로 입력하세요."};
    return {*v, {}};
}

std::u16string ZeroLineRefusal(double percent, std::u16string_view what)
{
    // Compared as formatted text, so a tiny value that shows as 0.00 is refused like 0 itself.
    if (ov::FormatFixed2(percent, true) != u"0.00")
        return {};
    return std::u16string(what) + u": 0%로는 설정할 수 없습니다.";
}

bool OnTick(std::int64_t price, const ov::Packet& stock)
{
    // The upper bound keeps TickOf's cast to int from cutting the price.
    if (price <= 0 || price > std::numeric_limits<int>::max())
        return false;
    return price % TickOf(price, stock) == 0;
}

std::u16string PriceRefusal(std::int64_t price, const ov::Packet& stock)
{
    const std::int64_t upper = stock.GetTagInt64(ov::tag::UPLMTPRICE, 0);
    const std::int64_t lower = stock.GetTagInt64(ov::tag::DNLMTPRICE, 0);
    if (upper != 0 || lower != 0) {
        if (price > upper)
            return u"가격범위를 초과했습니다.";
        if (price < lower)
            return u"가격범위를 이탈했습니다.";
    }
    if (price <= 0)
        return u"가격을 설정하세요!";
    if (price > kMaxOrderPrice)
        return u"가격범위를 초과했습니다.";
    if (!OnTick(price, stock))
        return u"호가단위에 맞지 않는 가격입니다.\n(" + ov::FormatNumberWithCommas(TickOf(price, stock), false) +
               u"원 단위로 입력하세요)";
    return {};
}

std::int64_t StepQuantity(std::int64_t current, int delta)
{
    // The inner clamp runs first, so a wild starting value cannot overflow the sum: -7 with +1
    // goes to 0, then 1; 0 with -1 goes to -1, then 1.
    return std::clamp<std::int64_t>(std::clamp<std::int64_t>(current, 0, kMaxOrderQty) + delta, 1, kMaxOrderQty);
}

std::optional<std::int64_t> PreviewAmount(std::u16string_view qty, std::u16string_view price)
{
    // Blank fields read as 0 and give an amount of 0, not none; negative values are stopped here.
    const FieldValue q = ReadQuantity(qty), p = ReadPrice(price);
    if (!q.refusal.empty() || !p.refusal.empty() || q.value < 0 || p.value < 0)
        return std::nullopt;
    return SaturatingProduct(q.value, p.value);
}

std::int64_t SaturatingProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t r = 0;
    if (!__builtin_mul_overflow(a, b, &r))
        return r;
    // On overflow the operands' signs tell which bound the true product lies beyond.
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

}  // namespace ovui
