// The grid's row order: the comparator table per record form on fixture records, the orders
// without a column, and - on rows with equal keys, no quote, no sell volume and NaN figures -
// that every comparator is a strict weak order, so a sort is defined. This file is also built with
// the standard library's debug mode (common_test_grid_order_debug), whose sort checks the order.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "common/tests/grid_fixtures.h"
#include "common/ui/grid/GridColumns.h"
#include "common/ui/grid/GridSort.h"

using namespace gridtest;

namespace {

int Sgn(int v)
{
    return (v > 0) - (v < 0);
}

StockRow WithSell(StockRow r, long long buy, long long sell)
{
    r.quote->buyVolume = buy;
    r.quote->sellVolume = sell;
    return r;
}

StockRow WithDeviation(StockRow r, double d)
{
    r.deviation = d;
    return r;
}

}  // namespace

TEST(GridOrder, ComparatorTablePerKind)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const StockRow s100 = Stock(u"000100", u"가나", 1, Quote(100, 2, 5, 1.0));
    const StockRow s200 = Stock(u"000200", u"다라", 2, Quote(200, 5, 7, -1.0));
    const StockRow bare = Stock(u"000300", u"마바", 3);
    const AccountRow h1 = Holding(u"000100", u"가나", 10, 10000, 1200);  // profit 2000, rate 20
    const AccountRow h2 = Holding(u"000200", u"다라", 10, 10000, 900);   // profit -1000
    const AccountRow h0 = Holding(u"000300", u"마바", 0, 0, 900);        // no purchase total: no rate
    const AccountRow o1 = Line({{0, u"000100"}, {1, u"12"}, {2, u"현금매수"}, {3, u"5"}}, u"가나");
    const AccountRow o2 = Line({{0, u"000200"}, {1, u"9"}, {2, u"현금매도"}, {3, u"5"}}, u"다라");
    const AccountRow st1 = Line({{0, u"000100"}, {10, u"5000"}, {19, u"3.5"}, {33, u"1000"}, {35, u"1100"}}, u"하");
    const AccountRow st2 = Line({{0, u"000200"}, {10, u"4000"}, {19, u"-1.5"}, {33, u"0"}, {35, u"1100"}}, u"가");
    const AccountRow p1 =
        Line({{0, u"7"}, {2, u"000100"}, {11, u"300"}, {13, u"100"}, {14, u"1000"}, {18, u"10"}}, {}, Quote(110));
    const AccountRow p2 =
        Line({{0, u"3"}, {2, u"000200"}, {11, u"200"}, {13, u"100"}, {14, u"1000"}, {18, u"10"}}, {}, Quote(90));
    const LogRow l1{u"09:00:01", u"나"}, l2{u"09:00:02", u"가"};

    struct Case {
        int kind, sub;
        const char16_t* label;  // nullptr: no sorted column
        GridRecord a, b;
        int expected;
    };
    const Case cases[] = {
        // stock lists
        {0, 3007, u"현재가", s100, s200, -1},
        {0, 3007, u"현재가", s100, s100, 0},   // equal keys are equal, not "less both ways"
        {0, 3007, u"현재가", bare, s100, -1},  // a row without quote ranks lowest
        {0, 3007, u"현재가", bare, bare, 0},
        {0, 3007, u"종목명", s200, s100, 1},
        {0, 3007, u"종목코드", s100, s200, -1},
        {0, 3007, u"등락률", s100, s200, 1},
        {0, 3007, u"대비", s100, s200, 1},  // 5 against -7: a falling stock's change counts negative
        {0, 3007, u"매수강도", WithSell(s100, 150, 100), WithSell(s200, 300, 100), -1},
        {0, 3007, u"매수강도", WithSell(s100, 150, 0), WithSell(s200, 300, 100), -1},  // no sell volume ranks lowest
        {0, 3007, u"매수강도", WithSell(s100, 300, 100), WithSell(s200, 150, 0), 1},
        {0, 3007, u"매수강도", WithSell(s100, 1, 0), WithSell(s200, 2, 0), 0},
        {0, 3007, u"임박", WithDeviation(s100, nan), WithDeviation(s200, 1.0), -1},
        {0, 3007, u"임박", WithDeviation(s100, nan), WithDeviation(s200, nan), 0},
        {0, 3007, u"임박", WithDeviation(s100, inf), WithDeviation(s200, 1.0), 1},
        {0, 3007, u"상장일", s100, s200, 0},
        {0, 3007, u"@OV", s100, s200, 0},
        {0, 3007, nullptr, s100, s200, 1},  // no column: the later entry (larger order) first
        {0, 3007, nullptr, s200, s200, 0},
        // balance
        {1, 101, u"평가손익", h1, h2, 1},
        {1, 101, u"수익률(％)", h2, h1, -1},
        {1, 101, u"수익률(％)", h0, h2, -1},  // no rate ranks lowest
        {1, 101, u"현재가", h1, h2, 1},
        {1, 114, u"매입총액", h1, h2, 0},
        {1, 101, nullptr, h2, h1, 1},  // stock name
        {1, 101, u"대비", h1, h2, 0},
        // orders
        {1, 103, u"주문NO", o1, o2, 1},
        {1, 104, u"매매구분", o1, o2, 1},
        {1, 111, u"구분", o1, o2, 0},
        {1, 104, nullptr, o1, o2, -1},
        // strategies
        {1, 102, u"현재가", st1, st2, 1},  // the record's own price
        {1, 105, u"목표선(％)", st1, st2, 1},
        {1, 110, u"수익률", st1, st2, 1},  // 10 % against -100 for a zero buy price
        {1, 102, u"종목명", st1, st2, 1},
        {1, 105, u"등락률", st1, st2, 0},
        {1, 110, nullptr, st1, st2, 1},
        // log lines
        {1, 3022, u"시간", l1, l2, -1},
        {6, 0, u"내용", l1, l2, 1},
        {6, 0, nullptr, l1, l2, 0},
        // practice
        {5, 4, u"목표가", p1, p2, 1},
        {5, 4, u"평가손익", p1, p2, 1},
        {5, 4, u"매도단가", p1, p2, 0},
        {5, 4, nullptr, p1, p2, 1},  // registration number
        // a record of another form than the grid's ranks with the missing keys (lowest)
        {1, 101, u"현재가", s100, h1, -1},
        {1, 101, u"상장일", s100, h1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message()
            << c.kind << "/" << c.sub << " "
            << (c.label ? std::string(c.label, c.label + std::char_traits<char16_t>::length(c.label)).size() : 0));
        const bool has = c.label != nullptr;
        const std::u16string_view label = has ? c.label : u"";
        EXPECT_EQ(Sgn(CompareRows(c.kind, c.sub, c.a, c.b, has, label)), c.expected) << &c - cases;
        EXPECT_EQ(Sgn(CompareRows(c.kind, c.sub, c.b, c.a, has, label)), -c.expected) << &c - cases;
    }
}

TEST(GridOrder, SortedRowsInTheirOrder)
{
    std::vector<RowPtr> rows = {MakeRow(Holding(u"1", u"가", 1, 100, 300)), MakeRow(Holding(u"2", u"나", 1, 100, 900)),
                                MakeRow(Holding(u"3", u"다", 1, 100, 500))};
    // Descending on the price: highest first (the grid negates the comparator).
    SortRows(rows, 1, 101, HeaderSort{5, false}, u"현재가");
    std::vector<int> prices;
    for (auto& r : rows)
        prices.push_back(std::get<AccountRow>(*r).quote.price);
    EXPECT_EQ(prices, (std::vector<int>{900, 500, 300}));

    // Removing a stock list's sort orders it by entry, newest first.
    std::vector<RowPtr> stocks = {MakeRow(Stock(u"a", u"a", 2)), MakeRow(Stock(u"b", u"b", 7)),
                                  MakeRow(Stock(u"c", u"c", 4)), nullptr};
    SortRows(stocks, 0, 3007, HeaderSort{-1, true}, u"");
    EXPECT_EQ(std::get<StockRow>(*stocks[0]).order, 7);
    EXPECT_EQ(std::get<StockRow>(*stocks[2]).order, 2);
    EXPECT_EQ(stocks[3], nullptr);

    // Removing a log list's sort leaves its rows where they are; equal keys keep their order.
    std::vector<RowPtr> logs = {MakeRow(LogRow{u"2", u"x"}), MakeRow(LogRow{u"1", u"y"}), MakeRow(LogRow{u"1", u"z"})};
    const auto before = logs;
    SortRows(logs, 6, 0, HeaderSort{-1, true}, u"");
    EXPECT_EQ(logs, before);
    SortRows(logs, 6, 0, HeaderSort{0, true}, u"시간");
    EXPECT_EQ(std::get<LogRow>(*logs[0]).msg, u"y");
    EXPECT_EQ(std::get<LogRow>(*logs[1]).msg, u"z");
    SortRows(logs, 6, 0, HeaderSort{0, false}, u"시간");
    EXPECT_EQ(std::get<LogRow>(*logs[1]).msg, u"y");  // stable in both directions
}

TEST(GridOrder, RowsWithoutAKeyGoLastInBothDirections)
{
    // Stocks without a quote have no price: a sorted column shows them after the quoted ones,
    // ascending and descending alike, in their own order; a null row stays the very last.
    struct Case {
        bool ascending;
        std::vector<std::u16string> codes;
    };
    for (const Case& c : {Case{true, {u"c", u"a", u"x", u"y"}}, Case{false, {u"a", u"c", u"x", u"y"}}}) {
        std::vector<RowPtr> rows = {MakeRow(Stock(u"x", u"x", 1)), MakeRow(Stock(u"a", u"a", 2, Quote(900))), nullptr,
                                    MakeRow(Stock(u"y", u"y", 3)), MakeRow(Stock(u"c", u"c", 4, Quote(300)))};
        SortRows(rows, 0, 3004, HeaderSort{0, c.ascending}, u"현재가");
        std::vector<std::u16string> codes;
        for (std::size_t i = 0; i + 1 < rows.size(); ++i)
            codes.push_back(std::get<StockRow>(*rows[i]).shcode);
        EXPECT_EQ(codes, c.codes) << c.ascending;
        EXPECT_EQ(rows.back(), nullptr);
    }
}

TEST(GridOrder, EveryComparatorIsAStrictWeakOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937 rng(19);
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };

    // Few distinct values, so that equal keys are common, with the awkward cases mixed in.
    std::vector<RowPtr> stocks, holdings, strategies, orders, practice, logs;
    for (int i = 0; i < 24; ++i) {
        StockRow s = Stock(Num(pick(3)), Num(pick(3)), pick(4));
        if (pick(4)) {
            CPKT q = Quote(pick(3) * 100, 1 + pick(5), pick(3) - 1, (pick(3) - 1) * 1.5);
            q.sellVolume = pick(3);  // 0 often
            q.buyVolume = pick(3) * 50;
            q.volume = pick(2);
            s.quote = q;
        }
        const double figures[] = {0.0, 1.0, nan, inf};
        s.deviation = figures[pick(4)];
        s.ratio = figures[pick(4)];
        s.prc = pick(2);
        stocks.push_back(MakeRow(s));
        holdings.push_back(
            MakeRow(Holding(Num(pick(3)), Num(pick(3)), pick(3), pick(2) * 1000, pick(3) * 500, pick(2))));
        strategies.push_back(MakeRow(Line({{0, Num(pick(3))},
                                           {10, Num(pick(3))},
                                           {19, pick(2) ? u"1.5" : u"nan"},
                                           {33, Num(pick(2) * 100)},
                                           {35, Num(pick(3) * 50)}},
                                          Num(pick(3)))));
        orders.push_back(
            MakeRow(Line({{0, Num(pick(3))}, {1, Num(pick(3))}, {2, pick(2) ? u"매도" : u"매수"}}, Num(pick(3)))));
        practice.push_back(
            MakeRow(Line({{0, Num(pick(3))}, {2, Num(pick(3))}, {14, Num(pick(2) * 100)}, {18, Num(pick(3))}}, {},
                         Quote(pick(3) * 10))));
        logs.push_back(MakeRow(LogRow{Num(pick(3)), Num(pick(2))}));
    }
    struct Grid {
        int kind, sub;
        std::vector<RowPtr>* rows;
    } grids[] = {{0, 3004, &stocks},    {0, 3010, &stocks},    {0, 3009, &stocks},    {1, 101, &holdings},
                 {1, 102, &strategies}, {1, 105, &strategies}, {1, 110, &strategies}, {1, 104, &orders},
                 {1, 103, &orders},     {5, 4, &practice},     {1, 3022, &logs}};
    // Labels of the comparators that no default set shows.
    const std::vector<std::u16string> extra = {u"종목코드", u"매수잔량", u"매도잔량", u"목표가", u"손절가", u"상태"};
    for (const Grid& g : grids) {
        std::vector<std::u16string> labels = extra;
        for (const Column& c : ColumnsOf(DefaultColumns(g.sub)))
            labels.push_back(c.label);
        labels.push_back(u"");  // no column
        for (const std::u16string& label : labels) {
            const bool has = !label.empty();
            auto cmp = [&](const RowPtr& a, const RowPtr& b) { return CompareRows(g.kind, g.sub, *a, *b, has, label); };
            const auto& rows = *g.rows;
            for (const RowPtr& a : rows) {
                ASSERT_EQ(cmp(a, a), 0);
                for (const RowPtr& b : rows) {
                    ASSERT_EQ(Sgn(cmp(a, b)), -Sgn(cmp(b, a)));
                    for (const RowPtr& c : rows) {
                        // Transitive for "less" and for "equal".
                        if (cmp(a, b) < 0 && cmp(b, c) < 0) {
                            ASSERT_LT(cmp(a, c), 0);
                        }
                        if (cmp(a, b) == 0 && cmp(b, c) == 0) {
                            ASSERT_EQ(cmp(a, c), 0);
                        }
                    }
                }
            }
            // Both library sorts, both directions (checked further in debug mode).
            for (bool ascending : {true, false}) {
                std::vector<RowPtr> copy = rows;
                SortRows(copy, g.kind, g.sub, HeaderSort{has ? 0 : -1, ascending}, label);
                const HeaderSort sort{has ? 0 : -1, ascending};
                ASSERT_TRUE(std::is_sorted(copy.begin(), copy.end(), [&](const RowPtr& a, const RowPtr& b) {
                    return CompareRowsInOrder(g.kind, g.sub, *a, *b, sort, label) < 0;
                }));
                std::sort(copy.begin(), copy.end(), [&](const RowPtr& a, const RowPtr& b) { return cmp(a, b) < 0; });
            }
        }
    }
}
