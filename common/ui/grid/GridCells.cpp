/*
 * Turns one record and one grid column into a Cell, which is either text with an alignment and a
 * colour, or a badge number. CellFor picks a builder by list kind and, for account lists, by
 * sub-type, and first checks that the record holds the type the builder reads. Most builders then
 * compare the column's label with the labels they know; fill and text lists go by column index
 * instead. Nothing here keeps state or changes the record. An unknown label or a record of another
 * type gives an empty Cell, not an error.
 */
#include "common/ui/grid/GridCells.h"

#include <cmath>
#include <cstdio>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketSubCodes.h"
#include "common/ui/grid/GridFigures.h"

namespace ov::grid {

namespace {

std::u16string Ascii(const char* s)
{
    std::u16string out;
    // The cast through unsigned char keeps a byte above 127 from being sign-extended into a wrong
    // 16-bit unit where char is signed.
    for (; *s; ++s)
        out.push_back(static_cast<unsigned char>(*s));
    return out;
}

// The format must hold exactly one conversion for a long long, because the value is cast to that
// type. The longest 64-bit number takes 20 characters with its sign, so the buffer has ample room
// for the short formats used here.
std::u16string Printf(const char* format, std::int64_t v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, static_cast<long long>(v));
    return Ascii(buf);
}

// Inserts like the framework's string insert: an index past the end appends.
void InsertAt(std::u16string& s, std::size_t at, char16_t c)
{
    // std::u16string::insert throws when the index is past the end. The clamp makes short text
    // take its separators at the end instead: DateText of "123" gives "123..".
    s.insert(std::min(at, s.size()), 1, c);
}

std::u16string N(std::int64_t v)
{
    return FormatNumberWithCommas(v, true);
}
// F and FS call the same formatter and differ only in its flag. The choice belongs to the column:
// field 19 goes through F under 목표선 but through FS under 목표선(％).
std::u16string F(double v)
{
    return FormatFixed2(v, true);
}
std::u16string FS(double v)
{
    return FormatFixed2(v, false);
}

// Takes the string by value, so a cell built from a record's field owns a copy and the shared
// record stays untouched.
Cell Text(std::u16string text, Align align, Rgb color = kTextDefault)
{
    Cell c;
    c.text = std::move(text);
    c.align = align;
    c.color = color;
    return c;
}

Cell Badge(int badge)
{
    Cell c;
    c.badge = badge;
    return c;
}

// Works in two halves: labels answered from the row itself come first, and those that need the
// quote come after the null check. A label that reads q must stay below that check.
Cell StockCell(const StockRow& r, std::u16string_view l)
{
    const CPKT* q = r.quote ? &*r.quote : nullptr;
    if (l == u"임박")
        return r.imminent == 1 ? Badge(kBadgeImminent) : Cell{};
    if (l == u"역상")
        return r.reversed == 1 ? Badge(kBadgeReverse) : Cell{};
    if (l == u"종목코드")
        return Text(r.shcode, Align::Left);
    if (l == u"종목명")
        return Text(r.hname, Align::Left);
    if (l == u"메모")
        return Text(r.memo, Align::Left);
    if (l == u"포착가" || l == u"알람가1")
        return Text(N(r.prc), Align::Right);
    if (l == u"알람가2")
        return Text(N(r.prc1), Align::Right);
    if (l == u"재료일자")
        return Text(DateText(r.edYmd), Align::Centre);
    // A row without a quote still shows its code, name, memo and captured prices; its quote
    // columns stay empty rather than showing 0.
    if (!q)
        return Cell{};
    if (l == u"현재가")
        return Text(N(q->price), Align::Right, ov::colors::SignRgb(ov::colors::MoveOfSign(q->sign)));
    if (l == u"거래량")
        return Text(N(q->volume), Align::Right);
    if (l == u"등락률")
        return Text(FS(q->changeRate), Align::Right, ov::colors::SignRgb(ov::colors::MoveOfSign(q->sign)));
    if (l == u"대비")
        return Text(N(q->change), Align::Right, ov::colors::SignRgb(ov::colors::MoveOfSign(q->sign)));
    if (l == u"매도잔량")
        return Text(N(q->stot), Align::Right);
    if (l == u"매수잔량")
        return Text(N(q->btot), Align::Right);
    if (l == u"매수강도") {
        // Buy volume as a percentage of sell volume: 150 bought against 100 sold gives 150. With
        // no sell volume there is nothing to divide by, so a dash is shown.
        if (q->sellVolume <= 0)
            return Text(u"-", Align::Right);
        return Text(F(static_cast<double>(q->buyVolume) * 100.0 / static_cast<double>(q->sellVolume)), Align::Right);
    }
    return Cell{};
}

// Zero or a negative number means no date and leaves the cell empty. Without this test,
// DateFromInt would turn 0 into "0..".
Cell DateCell(std::int64_t v)
{
    return v > 0 ? Text(DateFromInt(v, false), Align::Centre) : Cell{};
}

Cell BalanceCell(const AccountRow& r, std::u16string_view l)
{
    // Worked out from the current price, the held quantity (field 5) and the total cost (field 3).
    // It is kept here because the rate column takes its colour from the profit too, so both cells
    // always agree in colour.
    const std::int64_t profit = HoldingProfit(r.quote.price, r.Int64(5), r.Int64(3));
    if (l == u"@STG")
        return Badge(r.Int(16) > 0 ? kBadgeStrategy : kBadgeStrategyGrey);
    if (l == u"종목코드")
        return Text(std::u16string(r.Text(0)), Align::Left);
    if (l == u"종목명")
        return Text(r.stockName, Align::Left);
    if (l == u"평가손익")
        return Text(FormatProfit(profit), Align::Right,
                    ov::colors::SignRgb(ov::colors::MoveOf(static_cast<double>(profit))));
    if (l == u"수익률(％)") {
        // The rate can come back without a value; the cell then shows a dash in the default
        // colour.
        const auto rate = HoldingRate(r.quote.price, r.Int64(5), r.Int64(3));
        return rate ? Text(FormatProfitRate(*rate), Align::Right,
                           ov::colors::SignRgb(ov::colors::MoveOf(static_cast<double>(profit))))
                    : Text(u"-", Align::Right);
    }
    if (l == u"매입총액")
        return Text(N(r.Int64(3)), Align::Right);
    if (l == u"매입단가")
        return Text(N(r.Int(4)), Align::Right);
    if (l == u"현재가")
        return Text(N(r.quote.price), Align::Right, ov::colors::SignRgb(ov::colors::MoveOfSign(r.quote.sign)));
    // When field 22 is 1, this column and 1차목표가 show a dash in place of their stored prices.
    if (l == u"손절가")
        return Text(r.Int(22) == 1 ? u"-" : N(r.Int(12)), Align::Right);
    if (l == u"1차목표가")
        return Text(r.Int(22) == 1 ? u"-" : N(r.Int(11)), Align::Right);
    if (l == u"보유가")
        return Text(N(r.Int(13)), Align::Right);
    if (l == u"대출일")
        return DateCell(r.Int(1));
    if (l == u"만기일")
        return DateCell(r.Int(2));
    if (l == u"보유수량")
        return Text(N(r.Int64(5)), Align::Right);
    if (l == u"가능수량")
        return Text(N(r.Int64(6)), Align::Right);
    return Cell{};
}

// Serves the fills, open-order and modify-order lists alike; which of these columns appear depends
// on the labels of the list's layout.
Cell OrderCell(const AccountRow& r, std::u16string_view l)
{
    if (l == u"종목코드")
        return Text(std::u16string(r.Text(0)), Align::Left);
    if (l == u"종목명")
        return Text(r.stockName, Align::Left);
    if (l == u"주문NO")
        return Text(Printf("%lld", r.Int(1)), Align::Centre);
    if (l == u"주문수량")
        return Text(N(r.Int(3)), Align::Right);
    if (l == u"주문가")
        return Text(N(r.Int(4)), Align::Right);
    if (l == u"미체결")
        return Text(N(r.Int(7)), Align::Right);
    if (l == u"체결량")
        return Text(N(r.Int(5)), Align::Right);
    if (l == u"체결가")
        return Text(N(r.Int(6)), Align::Right);
    if (l == u"매매구분" || l == u"구분") {
        const std::u16string_view side = r.Text(2);
        // Text containing 매도 anywhere gets the down colour. Everything else, empty text included,
        // gets the up colour.
        return Text(std::u16string(side), Align::Right, side.find(u"매도") != side.npos ? kTextDown : kTextUp);
    }
    if (l == u"매체")
        return Text(std::u16string(r.Text(10)), Align::Right);
    if (l == u"현재가")
        return Text(N(r.quote.price), Align::Right, ov::colors::SignRgb(ov::colors::MoveOfSign(r.quote.sign)));
    if (l == u"대출일")
        return DateCell(r.Int(14));
    return Cell{};
}

// Codes 5 to 8 read the same as 1 to 4. Field 22 is a number whose use depends on the code: shown
// with decimals for 3 and 7, as a whole number for 4 and 8, and ignored otherwise.
std::u16string HoldLine(const AccountRow& r)
{
    switch (r.Int(21)) {
    case 1:
    case 5:
        return u"자동";
    case 2:
    case 6:
        return u"목표가보유";
    case 3:
    case 7:
        return u"최(대) " + FS(r.Double(22));
    case 4:
    case 8: {
        // Converting a double outside the 64-bit range to an integer is undefined, so the value is
        // limited to 9e18 either way, just inside that range, and NaN or infinity becomes 0. A
        // value of 1234.9 is cut to 1234, not rounded.
        const double v = std::trunc(r.Double(22));
        return u"고정 " + N(std::isfinite(v) ? static_cast<std::int64_t>(std::fmax(std::fmin(v, 9e18), -9e18)) : 0);
    }
    default:
        return {};
    }
}

Cell StrategyCell(int subType, const AccountRow& r, std::u16string_view l)
{
    // Besides the percentages, this decides the purchase price and profit rate, which are shown on
    // sell rows only, and whether the split columns read the sell fields (24, 25) or the buy
    // fields (17, 18).
    const bool sell = r.Int(30) == 1;
    // In the trade log a rule line (flag other than "N") shows its percentages on sell rows only.
    const bool percentHidden = subType == kSubTradeLog && r.Text(11) != u"N" && !sell;
    if (l == u"@STG")
        return Badge(kBadgeStrategy);
    if (l == u"@DEL")
        return Badge(kBadgeDelete);
    if (l == u"@MM") {
        const int side = r.Int(30);
        return side == 1 ? Badge(kBadgeSell) : side == 2 ? Badge(kBadgeBuy) : Cell{};
    }
    if (l == u"종목코드")
        return Text(std::u16string(r.Text(0)), Align::Left);
    if (l == u"종목명")
        return Text(std::u16string(r.Text(3)), Align::Left);
    if (l == u"목표수량")
        return Text(N(r.Int(14)), Align::Right);
    if (l == u"매수범위")
        return Text(N(r.Int(15)) + u"~" + N(r.Int(16)), Align::Centre);
    if (l == u"현재가")
        return Text(N(r.quote.price), Align::Right, ov::colors::SignRgb(ov::colors::MoveOfSign(r.quote.sign)));
    if (l == u"등락률")
        return Text(FS(r.quote.changeRate), Align::Right, ov::colors::SignRgb(ov::colors::MoveOfSign(r.quote.sign)));
    if (l == u"대출일")
        return DateCell(r.Int(9));
    if (l == u"시작일")
        return Text(DateFromInt(r.Int(12), true), Align::Centre);
    if (l == u"종료일")
        return Text(DateFromInt(r.Int(13), true), Align::Centre);
    if (l == u"목표선")
        return Text(F(r.Double(19)), Align::Right);
    if (l == u"손절선")
        return Text(FS(r.Double(20)), Align::Right);
    if (l == u"보유선")
        return Text(HoldLine(r), Align::Centre);
    if (l == u"목표선(％)")
        return percentHidden ? Cell{} : Text(FS(r.Double(19)), Align::Right);
    if (l == u"손절선(％)")
        return percentHidden ? Cell{} : Text(FS(r.Double(20)), Align::Right);
    if (l == u"체결시간") {
        if (subType == kSubTradeLog) {
            // The log puts the row's flag after the time. With 93005 and "N" the text is "093005
            // N", then "09:3005 N", then "09:30:05 N"; the second index is 5 because it counts the
            // first colon.
            std::u16string t = Printf("%06lld ", r.Int(36)) + std::u16string(r.Text(11));
            InsertAt(t, 2, u':');
            InsertAt(t, 5, u':');
            return Text(std::move(t), Align::Centre);
        }
        return Text(TimeFromInt(r.Int(36)), Align::Centre);
    }
    if (l == u"체결가")
        return Text(N(r.Int(35)), Align::Right);
    if (l == u"체결수량")
        return Text(N(r.Int(34)), Align::Right);
    if (l == u"매입단가")
        return sell ? Text(N(r.Int(33)), Align::Right) : Cell{};
    if (l == u"수익률") {
        // Needs a sell row whose field 27, the number shown under 주문NO, is above zero; other rows
        // stay empty.
        if (!sell || r.Int(27) <= 0)
            return Cell{};
        const int buy = r.Int(33);
        if (buy == 0)
            return Text(u"-", Align::Right);
        // Sold at 11000 after buying at 10000 gives 1000 * 100 / 10000 = 10. The cast comes first
        // so that the subtraction and the product run in double and cannot overflow an int.
        const double rate = (static_cast<double>(r.Int(35)) - buy) * 100.0 / buy;
        return Text(FormatProfitRate(rate), Align::Right, ov::colors::SignRgb(ov::colors::MoveOf(rate)));
    }
    if (l == u"분할매수횟수")
        return Text(N(r.Int(17)), Align::Right);
    if (l == u"분할매수시간")
        return Text(N(r.Int(18)), Align::Right);
    if (l == u"분할매도횟수")
        return Text(N(r.Int(24)), Align::Right);
    if (l == u"분할매도시간")
        return Text(N(r.Int(25)), Align::Right);
    if (l == u"분할시간")
        return Text(N(sell ? r.Int(25) : r.Int(18)), Align::Right);
    if (l == u"분할횟수")
        return Text(N(sell ? r.Int(24) : r.Int(17)), Align::Right);
    // The target quantity less field 5: 100 and 30 show 70. It is widened before subtracting so
    // the difference cannot overflow an int.
    if (l == u"주문수량")
        return Text(N(static_cast<std::int64_t>(r.Int(14)) - r.Int(5)), Align::Right);
    if (l == u"가능수량")
        return Text(N(r.Int(6)), Align::Right);
    if (l == u"주문NO")
        return Text(Printf("%lld", r.Int(27)), Align::Right);
    if (l == u"확인")
        return Text(std::u16string(r.Text(37)), Align::Right);
    return Cell{};
}

// Shared by the account window's log sub-type and the separate log list, since both hold LogRow
// records.
Cell MessageCell(const LogRow& r, std::u16string_view l)
{
    if (l == u"@STG")
        return Badge(kBadgeStrategy);
    if (l == u"@DEL")
        return Badge(kBadgeDelete);
    if (l == u"시간")
        return Text(r.tm, Align::Centre);
    if (l == u"내용")
        return Text(r.msg, Align::Left);
    return Cell{};
}

// Takes the whole column, not just its label, because text alignment comes from the layout here,
// while the other builders fix it per label.
Cell PracticeCell(const AccountRow& r, const Column& column)
{
    const std::u16string_view l = column.label;
    if (l == u"@STG")
        return Badge(kBadgeStrategy);
    if (l == u"@DEL")
        return Badge(kBadgeDelete);
    // The practice list reads ALIGN as 0 left, 1 centre, 2 right.
    const Align a = column.align == 1 ? Align::Centre : column.align == 2 ? Align::Right : Align::Left;
    if (l == u"종목명")
        return Text(std::u16string(r.Text(3)), a);
    if (l == u"상태")
        return Text(Printf("%lld", r.Int(4)), a);
    if (l == u"현재가")
        return Text(N(r.quote.price), a);
    if (l == u"매입총액")
        return Text(N(r.Int64(14)), a);
    if (l == u"보유수량")
        return Text(N(r.Int64(18)), a);
    return Cell{};
}

// Goes by position: column 0 is the price and column 1 the traded volume, whatever their labels. A
// trade side other than "+" gets the down colour.
Cell FillCell(const CPKT& q, int columnIndex)
{
    if (columnIndex == 0)
        return Text(N(q.price), Align::Left, ov::colors::SignRgb(ov::colors::MoveOfSign(q.sign)));
    if (columnIndex == 1)
        return Text(N(q.tradeVolume), Align::Right, q.tradeSide == "+" ? kTextUp : kTextDown);
    return Cell{};
}

}  // namespace

// Names the same kinds and sub-types that CellFor has builders for. Keep the two in step: a
// sub-type added to only one of them is either reported as not painted or painted with empty
// cells.
bool PaintsRows(int kind, int subType)
{
    switch (kind) {
    case kKindStock:
    case kKindFill:
    case kKindText:
    case kKindPractice:
    case kKindLog:
        return true;
    case kKindAccount:
        switch (subType) {
        case kSubBalance:
        case kSubBalance2:
        case kSubFills:
        case kSubOpenOrders:
        case kSubModifyOrders:
        case kSubAutoTrade:
        case kSubCloseTrade:
        case kSubTradeLog:
        case ov::grid::kSubLog:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

Cell CellFor(int kind, int subType, const Column& column, int columnIndex, const GridRecord& record)
{
    const std::u16string_view l = column.label;
    switch (kind) {
    case kKindStock:
        if (const auto* r = std::get_if<StockRow>(&record))
            return StockCell(*r, l);
        return Cell{};
    case kKindAccount:
        // Has to come before the AccountRow test: this sub-type's records are LogRow, so that test
        // would fail and leave its cells empty.
        if (subType == kSubLog) {
            if (const auto* r = std::get_if<LogRow>(&record))
                return MessageCell(*r, l);
            return Cell{};
        }
        if (const auto* r = std::get_if<AccountRow>(&record)) {
            switch (subType) {
            case kSubBalance:
            case kSubBalance2:
                return BalanceCell(*r, l);
            case kSubFills:
            case kSubOpenOrders:
            case kSubModifyOrders:
                return OrderCell(*r, l);
            case kSubAutoTrade:
            case kSubCloseTrade:
            case kSubTradeLog:
                return StrategyCell(subType, *r, l);
            default:
                return Cell{};
            }
        }
        return Cell{};
    case kKindFill:
        if (const auto* r = std::get_if<CPKT>(&record))
            return FillCell(*r, columnIndex);
        return Cell{};
    case kKindText:
        // A text row may have fewer cells than the list has columns; the extra columns stay empty.
        // The sign is tested before the cast, which would turn -1 into a huge index.
        if (const auto* r = std::get_if<TextRow>(&record))
            return columnIndex >= 0 && static_cast<std::size_t>(columnIndex) < r->cells.size()
                       ? Text(r->cells[columnIndex], Align::Left)
                       : Cell{};
        return Cell{};
    case kKindPractice:
        if (const auto* r = std::get_if<AccountRow>(&record))
            return PracticeCell(*r, column);
        return Cell{};
    case kKindLog:
        if (const auto* r = std::get_if<LogRow>(&record))
            return MessageCell(*r, l);
        return Cell{};
    default:
        return Cell{};
    }
}

// Puts dots after the fourth and sixth digits: "12345678" becomes "1234.5678", then "1234.56.78".
// The second index, 7, counts the first dot. Empty text stays empty instead of becoming "..".
std::u16string DateText(std::u16string digits)
{
    if (digits.empty())
        return digits;
    InsertAt(digits, 4, u'.');
    InsertAt(digits, 7, u'.');
    return digits;
}

// With eightDigits the number is padded with zeros, so 0 gives "0000.00.00", as the start and end
// date columns show it. Without it the digits are used as they are, which suits callers that have
// ruled out zero.
std::u16string DateFromInt(std::int64_t value, bool eightDigits)
{
    return DateText(Printf(eightDigits ? "%08lld" : "%lld", value));
}

// Padding to six digits restores the leading zero that a morning hour loses as a number: 93005
// becomes "093005" and then "09:30:05".
std::u16string TimeFromInt(std::int64_t hhmmss)
{
    std::u16string t = Printf("%06lld", hhmmss);
    InsertAt(t, 2, u':');
    InsertAt(t, 5, u':');
    return t;
}

}  // namespace ov::grid
