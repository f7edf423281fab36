// What every row painter shows (texts, colours, alignment, badges) by label, and what a click
// and a right click on a row post and open.
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/tests/grid_fixtures.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/grid/GridCells.h"
#include "common/ui/grid/GridModel.h"

using namespace gridtest;

namespace {

// Builds a column from a label and an alignment and leaves the rest at its defaults. The alignment
// shows only in the practice rows of kind 5: a stock name is expected left-aligned although the
// default here is 2, right.
Column Col(const char16_t* label, int align = 2)
{
    Column c;
    c.label = label;
    c.align = align;
    return c;
}

// An expected text cell. The badge is left at its default, as the text, alignment and colour are
// in B().
Cell T(const char16_t* text, Align a, Rgb color = kTextDefault)
{
    Cell c;
    c.text = text;
    c.align = a;
    c.color = color;
    return c;
}

Cell B(int badge)
{
    Cell c;
    c.badge = badge;
    return c;
}

constexpr Align L = Align::Left, C = Align::Centre, R = Align::Right;

}  // namespace

TEST(GridCells, EveryPainterByLabel)
{
    // Sign 2 goes with the rising colour in the expected cells and sign 5 with the falling one.
    CPKT up = Quote(12100, 2, 150, 1.25);
    // More than a signed 32-bit integer holds, so the volume has to stay 64-bit all the way to its
    // text.
    up.volume = 3000000000LL;
    // The strength column divides buys by sells: 150 / 100 as a percentage is the expected
    // "150.00".
    up.buyVolume = 150;
    up.sellVolume = 100;
    up.btot = 1234;
    up.stot = 5678;
    // The two change columns treat a minus differently: the amount -150 is shown as "150" and
    // leaves the direction to the colour, while the rate keeps its sign as "-1.25".
    CPKT down = Quote(12100, 5, -150, -1.25);
    StockRow s = Stock(u"005930", u"삼성전자", 1, up);
    s.memo = u"메모글";
    s.prc = 12000;
    s.prc1 = 13000;
    s.edYmd = u"20240105";
    s.imminent = 1;
    StockRow sd = Stock(u"005930", u"삼성전자", 1, down);
    // With no sells there is nothing to divide by, and the strength cell has to show "-" instead
    // of a number.
    sd.quote->sellVolume = 0;
    // The row has a code and a name but no quote, so its name is painted while the price cell
    // stays empty.
    const StockRow bare = Stock(u"000660", u"하이닉스", 2);

    // 10 shares bought for 10,000 and priced at 1,200 are worth 12,000: a profit of 2,000, or
    // 20.00 percent. The strategy number 3 gives the coloured strategy badge; the default 0 in the
    // next row gives the grey one.
    const AccountRow gain = Holding(u"005930", u"삼성전자", 10, 10000, 1200, 3);
    // 10 x 900 - 10,000 = -1,000, or -10.00 percent. Holding() gives its quote sign 2 here too, so
    // the falling colour expected for the loss has to come from the result itself and not from the
    // quote.
    const AccountRow loss = Holding(u"005930", u"삼성전자", 10, 10000, 900);
    // A position worth more than 2^31 won: 300,000 shares at 12,100.
    const AccountRow big = Holding(u"005930", u"삼성전자", 300000, 3000000000LL, 12100);
    // Field 22 decides whether the stop and target prices show: with "1" both cells are "-"
    // although fields 11 and 12 hold prices, with "0" the prices appear. Field 1 is the loan date,
    // and the "0" in the next row must give an empty cell, not a formatted date.
    const AccountRow noTarget =
        Line({{0, u"005930"}, {1, u"20240105"}, {11, u"1500"}, {12, u"900"}, {22, u"1"}}, u"삼성전자");
    const AccountRow withTarget =
        Line({{0, u"005930"}, {1, u"0"}, {11, u"1500"}, {12, u"900"}, {22, u"0"}}, u"삼성전자");

    // The order kind in field 2 colours its own cell, a sell falling and a buy rising. The current
    // price takes its colour from the quote passed last, which has sign 5.
    const AccountRow sellOrder = Line({{0, u"005930"},
                                       {1, u"123"},
                                       {2, u"현금매도"},
                                       {3, u"10"},
                                       {4, u"12000"},
                                       {7, u"4"},
                                       {10, u"HTS"},
                                       {14, u"20240105"}},
                                      u"삼성전자", down);
    const AccountRow buyOrder = Line({{0, u"005930"}, {1, u"7"}, {2, u"현금매수"}}, u"삼성전자");

    // A trade-log sell line with a rule flag, a buy line, and an automatic-trading entry.
    const AccountRow sellLog = Line({{0, u"005930"},
                                     {3, u"삼성전자"},
                                     {11, u"N"},
                                     {17, u"2"},
                                     {18, u"30"},
                                     {19, u"3"},
                                     {20, u"-2"},
                                     {24, u"4"},
                                     {25, u"60"},
                                     {27, u"55"},
                                     {30, u"1"},
                                     {33, u"1000"},
                                     {35, u"900"},
                                     {36, u"93005"}},
                                    u"삼성전자");
    // Fields 24 and 25 are filled here as well, with values other than those in 17 and 18. A buy
    // must show 2 and 30, so a painter that read the sell's fields would be caught by showing 4
    // and 60.
    const AccountRow buyLog = Line({{0, u"005930"},
                                    {3, u"삼성전자"},
                                    {11, u"T"},
                                    {17, u"2"},
                                    {18, u"30"},
                                    {19, u"3"},
                                    {24, u"4"},
                                    {25, u"60"},
                                    {30, u"2"},
                                    {33, u"1000"},
                                    {36, u"93005"}},
                                   u"삼성전자");
    // Has the same flag "T" and target 3 as the buy above but is a sell, so list 110 does show its
    // percentage.
    const AccountRow ruleSell =
        Line({{0, u"005930"}, {3, u"삼성전자"}, {11, u"T"}, {19, u"3"}, {30, u"1"}}, u"삼성전자");
    // Field 21 selects the wording of the holding-line cell and field 22 supplies its number: 3
    // with "-2.5" is written with two decimals as -2.50. Fields 15 and 16 are the ends of the
    // buying range, 12 and 13 the start and end dates.
    const AccountRow hold3 = Line({{0, u"005930"},
                                   {3, u"삼성전자"},
                                   {5, u"3"},
                                   {6, u"7"},
                                   {9, u"0"},
                                   {12, u"20240105"},
                                   {13, u"20240201"},
                                   {14, u"10"},
                                   {15, u"11000"},
                                   {16, u"12500"},
                                   {21, u"3"},
                                   {22, u"-2.5"},
                                   {36, u"93005"}},
                                  u"삼성전자", up);
    // For kind 8 the number is a price, and its fraction is cut rather than rounded: 15000.7 shows
    // as 15,000.
    const AccountRow hold8 = Line({{0, u"005930"}, {3, u"삼성전자"}, {21, u"8"}, {22, u"15000.7"}}, u"삼성전자");
    // A 5 in field 21 shows a fixed word without a number. The line ends at that field, so field
    // 30 is empty and the buy/sell badge column of list 110 has to stay blank.
    const AccountRow hold1 = Line({{0, u"005930"}, {3, u"삼성전자"}, {21, u"5"}}, u"삼성전자");
    const AccountRow hold6 = Line({{0, u"005930"}, {3, u"삼성전자"}, {21, u"6"}}, u"삼성전자");
    // Practice lines are laid out differently: the code is in field 2 and the name in field 3,
    // where the other account lines used here have the code in field 0. The separate name argument
    // is empty, so the name shown has to come from the line.
    const AccountRow practice =
        Line({{0, u"9"}, {2, u"005930"}, {3, u"삼성전자"}, {4, u"2"}, {14, u"1234567"}, {18, u"30"}}, {}, up);
    const CPKT fillUp = Fill(12100, 2, 1500, "+");
    const CPKT fillDown = Fill(12000, 5, 20, "-");

    // One cell to paint and the whole cell expected. The kind and sub type choose the list, and
    // the column's label chooses the field; the index matters for lists such as the fills and text
    // rows, whose columns have an empty label.
    struct Case {
        int kind, sub;
        Column column;
        int index;
        GridRecord record;
        Cell expected;
    };
    // The same label can give different cells in different lists, so a label is tested together
    // with its sub type. The buy log's target percentage, for example, is blank in list 110 and
    // 3.00 in list 105.
    const Case cases[] = {
        // stock rows
        {0, 3007, Col(u"현재가"), 0, s, T(u"12,100", R, kTextUp)},
        {0, 3007, Col(u"대비"), 0, s, T(u"150", R, kTextUp)},
        {0, 3007, Col(u"등락률"), 0, s, T(u"1.25", R, kTextUp)},
        {0, 3007, Col(u"대비"), 0, sd, T(u"150", R, kTextDown)},
        {0, 3007, Col(u"등락률"), 0, sd, T(u"-1.25", R, kTextDown)},
        {0, 3007, Col(u"매수강도"), 0, s, T(u"150.00", R)},
        {0, 3007, Col(u"매수강도"), 0, sd, T(u"-", R)},
        {0, 3007, Col(u"거래량"), 0, s, T(u"3,000,000,000", R)},
        {0, 3007, Col(u"매수잔량"), 0, s, T(u"1,234", R)},
        {0, 3007, Col(u"매도잔량"), 0, s, T(u"5,678", R)},
        {0, 3007, Col(u"종목명"), 0, s, T(u"삼성전자", L)},
        {0, 3007, Col(u"종목코드"), 0, s, T(u"005930", L)},
        {0, 3009, Col(u"메모"), 0, s, T(u"메모글", L)},
        {0, 3004, Col(u"포착가"), 0, s, T(u"12,000", R)},
        {0, 3010, Col(u"알람가1"), 0, s, T(u"12,000", R)},
        {0, 3010, Col(u"알람가2"), 0, s, T(u"13,000", R)},
        {0, 3006, Col(u"재료일자"), 0, s, T(u"2024.01.05", C)},
        {0, 3004, Col(u"임박"), 0, s, B(kBadgeImminent)},
        {0, 3004, Col(u"역상"), 0, s, Cell{}},
        {0, 3008, Col(u"상장일"), 0, s, Cell{}},
        {0, 3007, Col(u"@OV"), 0, s, Cell{}},
        {0, 3007, Col(u"현재가"), 0, bare, Cell{}},  // no quote: the quote's cells stay empty
        {0, 3007, Col(u"종목명"), 0, bare, T(u"하이닉스", L)},
        // balance rows
        {1, 101, Col(u"평가손익"), 0, gain, T(u"2,000", R, kTextUp)},
        {1, 101, Col(u"수익률(％)"), 0, gain, T(u"20.00", R, kTextUp)},
        // A loss carries its minus sign as well as its colour.
        {1, 101, Col(u"평가손익"), 0, loss, T(u"-1,000", R, kTextDown)},
        {1, 114, Col(u"수익률(％)"), 0, loss, T(u"-10.00", R, kTextDown)},
        {1, 101, Col(u"평가손익"), 0, big, T(u"630,000,000", R, kTextUp)},
        {1, 101, Col(u"매입총액"), 0, big, T(u"3,000,000,000", R)},
        {1, 101, Col(u"수익률(％)"), 0, Holding(u"1", u"가", 0, 0, 900), T(u"-", R)},
        {1, 101, Col(u"@STG"), 0, gain, B(kBadgeStrategy)},
        {1, 101, Col(u"@STG"), 0, loss, B(kBadgeStrategyGrey)},
        {1, 101, Col(u"현재가"), 0, gain, T(u"1,200", R, kTextUp)},
        {1, 101, Col(u"손절가"), 0, noTarget, T(u"-", R)},
        {1, 101, Col(u"1차목표가"), 0, noTarget, T(u"-", R)},
        {1, 101, Col(u"손절가"), 0, withTarget, T(u"900", R)},
        {1, 101, Col(u"1차목표가"), 0, withTarget, T(u"1,500", R)},
        {1, 101, Col(u"대출일"), 0, noTarget, T(u"2024.01.05", C)},
        {1, 101, Col(u"대출일"), 0, withTarget, Cell{}},
        {1, 101, Col(u"보유수량"), 0, gain, T(u"10", R)},
        {1, 101, Col(u"매수강도"), 0, gain, Cell{}},
        // order rows
        {1, 104, Col(u"매매구분"), 0, sellOrder, T(u"현금매도", R, kTextDown)},
        {1, 111, Col(u"구분"), 0, buyOrder, T(u"현금매수", R, kTextUp)},
        {1, 103, Col(u"주문NO"), 0, sellOrder, T(u"123", C)},
        {1, 104, Col(u"미체결"), 0, sellOrder, T(u"4", R)},
        {1, 104, Col(u"주문가"), 0, sellOrder, T(u"12,000", R)},
        {1, 103, Col(u"매체"), 0, sellOrder, T(u"HTS", R)},
        {1, 103, Col(u"현재가"), 0, sellOrder, T(u"12,100", R, kTextDown)},
        {1, 103, Col(u"대출일"), 0, sellOrder, T(u"2024.01.05", C)},
        {1, 103, Col(u"임박"), 0, sellOrder, Cell{}},
        // strategy and trade-log rows
        {1, 110, Col(u"체결시간"), 0, sellLog, T(u"09:30:05 N", C)},
        {1, 102, Col(u"체결시간"), 0, sellLog, T(u"09:30:05", C)},
        {1, 102, Col(u"보유선"), 0, hold3, T(u"최(대) -2.50", C)},
        {1, 102, Col(u"보유선"), 0, hold8, T(u"고정 15,000", C)},
        {1, 105, Col(u"보유선"), 0, hold1, T(u"자동", C)},
        {1, 105, Col(u"보유선"), 0, hold6, T(u"목표가보유", C)},
        {1, 102, Col(u"매수범위"), 0, hold3, T(u"11,000~12,500", C)},
        {1, 102, Col(u"주문수량"), 0, hold3, T(u"7", R)},
        {1, 102, Col(u"가능수량"), 0, hold3, T(u"7", R)},
        {1, 105, Col(u"시작일"), 0, hold3, T(u"2024.01.05", C)},
        {1, 105, Col(u"종료일"), 0, hold3, T(u"2024.02.01", C)},
        {1, 105, Col(u"대출일"), 0, hold3, Cell{}},
        {1, 105, Col(u"등락률"), 0, hold3, T(u"1.25", R, kTextUp)},
        {1, 102, Col(u"목표선"), 0, sellLog, T(u"3.00", R)},
        {1, 102, Col(u"손절선"), 0, sellLog, T(u"-2.00", R)},
        {1, 110, Col(u"목표선(％)"), 0, sellLog, T(u"3.00", R)},
        {1, 110, Col(u"목표선(％)"), 0, ruleSell, T(u"3.00", R)},
        {1, 110, Col(u"목표선(％)"), 0, buyLog, Cell{}},  // a rule line on a buy row shows no percentage
        {1, 105, Col(u"목표선(％)"), 0, buyLog, T(u"3.00", R)},
        {1, 110, Col(u"매입단가"), 0, sellLog, T(u"1,000", R)},
        {1, 110, Col(u"매입단가"), 0, buyLog, Cell{}},
        {1, 110, Col(u"수익률"), 0, sellLog, T(u"-10.00", R, kTextDown)},
        {1, 110, Col(u"수익률"), 0, buyLog, Cell{}},
        {1, 110, Col(u"분할시간"), 0, sellLog, T(u"60", R)},
        {1, 110, Col(u"분할시간"), 0, buyLog, T(u"30", R)},
        {1, 110, Col(u"분할횟수"), 0, sellLog, T(u"4", R)},
        {1, 110, Col(u"분할횟수"), 0, buyLog, T(u"2", R)},
        {1, 110, Col(u"@MM"), 0, sellLog, B(kBadgeSell)},
        {1, 110, Col(u"@MM"), 0, buyLog, B(kBadgeBuy)},
        {1, 110, Col(u"@MM"), 0, hold1, Cell{}},
        {1, 102, Col(u"@STG"), 0, hold1, B(kBadgeStrategy)},
        {1, 105, Col(u"@DEL"), 0, hold1, B(kBadgeDelete)},
        {1, 110, Col(u"주문NO"), 0, sellLog, T(u"55", R)},
        {1, 110, Col(u"종목명"), 0, sellLog, T(u"삼성전자", L)},
        // log rows
        {1, 3022, Col(u"시간"), 0, LogRow{u"09:00:01", u"접속"}, T(u"09:00:01", C)},
        {6, 3, Col(u"내용"), 0, LogRow{u"09:00:01", u"접속"}, T(u"접속", L)},
        {6, 3, Col(u"비고"), 0, LogRow{u"09:00:01", u"접속"}, Cell{}},
        {6, 3, Col(u"@DEL"), 0, LogRow{}, B(kBadgeDelete)},
        // practice rows follow the column's ALIGN: 0 left, 1 centre, 2 right; no colours
        {5, 4, Col(u"종목명", 2), 0, practice, T(u"삼성전자", R)},
        {5, 4, Col(u"상태", 1), 0, practice, T(u"2", C)},
        {5, 4, Col(u"현재가", 0), 0, practice, T(u"12,100", L)},
        {5, 4, Col(u"매입총액"), 0, practice, T(u"1,234,567", R)},
        {5, 4, Col(u"평가손익"), 0, practice, Cell{}},
        // the order book's fills list goes by position
        {2, 0, Col(u""), 0, fillUp, T(u"12,100", L, kTextUp)},
        {2, 0, Col(u""), 1, fillUp, T(u"1,500", R, kTextUp)},
        {2, 0, Col(u""), 1, fillDown, T(u"20", R, kTextDown)},
        {2, 0, Col(u""), 2, fillDown, Cell{}},
        {3, 0, Col(u""), 1, TextRow{{u"a", u"b"}}, T(u"b", L)},
        // a grid that paints nothing, and a record of another form
        {1, 999, Col(u"종목명"), 0, gain, Cell{}},
        {1, 101, Col(u"종목명"), 0, s, Cell{}},
    };
    for (const Case& c : cases) {
        const Cell got = CellFor(c.kind, c.sub, c.column, c.index, c.record);
        // The pointer difference is the zero-based position in the table. It needs the loop
        // variable to be a reference, since a copy would not lie inside the array. A mismatch does
        // not stop the loop, so one run reports the other failing rows too.
        EXPECT_EQ(got, c.expected) << "case " << (&c - cases);
    }
    // Has to agree with the table above, where sub type 999 yields an empty cell and 114 a painted
    // one.
    EXPECT_FALSE(PaintsRows(1, 999));
    EXPECT_TRUE(PaintsRows(1, 114));
}

// Checks which background wins when a column is sorted and a row highlighted, and that cells
// follow their column when it is moved.
TEST(GridCells, BackgroundsOfSortedColumnAndHighlightedRow)
{
    // A folder of this program's own: a layout file another program left in a shared one would
    // change the columns.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ovgridcells_" + std::to_string(::getpid()));
    // Process ids are reused, and a run that broke off before the removal at the end leaves its
    // folder behind, so old contents are cleared first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    GridModel grid({folder, folder});
    // Kind 1 with sub type 101 is the balance list. Both are set before the columns are defined,
    // and the column order given further down lists 14 columns, so it has to be kept in step with
    // this list.
    grid.kind = 1;
    grid.SetSubType(101);
    grid.DefineColumns();
    grid.SetRows({MakeRow(Holding(u"1", u"가", 1, 100, 300))});
    // Makes column 5 the sorted one, the only column expected in the sorted colour below.
    grid.HeaderClick(5);
    for (int c = 0; c < static_cast<int>(grid.Columns().size()); ++c) {
        EXPECT_EQ(grid.BackgroundAt(c, false), c == 5 ? kSortedColor : kRowColor) << c;
        // The highlight takes precedence: even the sorted column 5 has the selected colour in a
        // highlighted row.
        EXPECT_EQ(grid.BackgroundAt(c, true), kSelectedColor) << c;
    }
    // A column moved by the user keeps its own field: cells follow the label.
    grid.MoveColumns({1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    // The first two columns have traded places, so the name is now expected in the second one.
    EXPECT_EQ(grid.CellAt(0, 1).text, u"가");
    std::filesystem::remove_all(folder);
}

namespace {

// The comparable part of a GridPost. The packet and the row are left out because they are
// pointers, whose identity the tests check separately; data is only the post's flag, not proof
// that either pointer is set.
struct Post {
    Target target;
    ovp::UINT msg;
    ovp::WPARAM wParam;
    bool data;
    bool operator==(const Post&) const = default;
};

// Keeps the order of the posts, so comparing two shapes also checks which message is sent first.
std::vector<Post> Shape(const std::vector<GridPost>& posts)
{
    std::vector<Post> out;
    for (const GridPost& p : posts)
        out.push_back({p.target, p.msg, p.wParam, p.withData});
    return out;
}

// The selection sent by strategy and practice rows has wParam 0. Stock rows and orders of list 103
// send their sub type there instead, so they are spelled out in the table.
const Post kSelectStock0{Target::MainView, UM_SELECT_STOCK, 0, true};

}  // namespace

// Checks the messages a click produces, their order, and which packet and row they carry.
TEST(GridActions, ClickTable)
{
    // The hub knows a single code, so rows with 999999 take the path where the stock is not found.
    FakeHub hub;
    hub.Add(u"005930", u"삼성전자");
    const RowPtr holding = MakeRow(Holding(u"005930", u"삼성전자", 1, 100, 300));
    const RowPtr unknownHolding = MakeRow(Holding(u"999999", u"없음", 1, 100, 300));
    const RowPtr order = MakeRow(Line({{0, u"005930"}, {1, u"7"}, {2, u"매수"}}));
    // Field 10 is the row's own price, 4500. It differs from the 100 that FakeHub::Add puts in the
    // master, which makes it visible which of the two a post carries.
    const RowPtr strategy = MakeRow(Line({{0, u"005930"}, {3, u"삼성전자"}, {10, u"4500"}}));
    const RowPtr unknownStrategy = MakeRow(Line({{0, u"999999"}, {10, u"4500"}}));
    const RowPtr stock = MakeRow(Stock(u"005930", u"삼성전자", 1));
    // The code is one the hub knows, so only the cleared valid flag can be what keeps the click
    // from posting.
    StockRow invalid = Stock(u"005930", u"삼성전자", 1);
    invalid.valid = 0;
    const RowPtr practice = MakeRow(Line({{0, u"1"}, {2, u"005930"}}));
    // An unknown stock drops the selection but not the edit message, whereas an unknown strategy
    // row posts nothing at all.
    const RowPtr unknownPractice = MakeRow(Line({{0, u"1"}, {2, u"999999"}}));

    // A null record stands for a click that hits no row, and an empty expected list means that
    // nothing may be posted.
    struct Case {
        int kind, sub;
        const char16_t* label;
        RowPtr record;
        std::vector<Post> expected;
    };
    // Where a click both selects and acts, the selection comes first: the action messages without
    // data name no stock themselves, so their receiver depends on the selection made just before.
    const Case cases[] = {
        {0, 3007, u"종목명", stock, {{Target::MainView, UM_SELECT_STOCK, 3007, true}}},
        {0, 3007, u"종목명", MakeRow(invalid), {}},
        {0, 3007, u"종목명", nullptr, {}},
        {1, 101, u"종목명", holding, {{Target::MainView, UM_SELECT_BALANCE, 0, true}}},
        {1,
         101,
         u"@STG",
         holding,
         {{Target::MainView, UM_SELECT_BALANCE, 0, true}, {Target::MainView, UM_OPEN_STRATEGY, 0, false}}},
        // Not found: nothing is selected, so "@STG" opens no popup for the record selected before.
        {1, 101, u"@STG", unknownHolding, {}},
        {1, 114, u"종목명", holding, {}},
        {1, 103, u"종목명", order, {{Target::MainView, UM_SELECT_STOCK, 103, true}}},
        {1, 104, u"종목명", order, {{Target::MainView, UM_SHOW_BALANCE, 0, true}}},
        {1, 111, u"종목명", order, {{Target::MainView, UM_SHOW_BALANCE, 0, true}}},
        {1, 102, u"종목명", strategy, {kSelectStock0}},
        {1, 102, u"@STG", strategy, {kSelectStock0, {Target::MainView, UM_OPEN_AUTOTRADE, 0, true}}},
        {1, 102, u"@DEL", strategy, {kSelectStock0, {Target::MainView, WM_COMMAND, ID_AUTO_DELETE, false}}},
        {1, 102, u"@DEL", unknownStrategy, {}},
        {1, 105, u"@STG", strategy, {kSelectStock0, {Target::MainView, UM_OPEN_CLOSE_TRADE, 0, false}}},
        {1, 105, u"@DEL", strategy, {kSelectStock0, {Target::MainView, WM_COMMAND, ID_CLOSE_DELETE, false}}},
        {1, 110, u"@STG", strategy, {kSelectStock0}},
        {5, 4, u"종목명", practice, {kSelectStock0}},
        {5, 4, u"@STG", practice, {kSelectStock0, {Target::Parent, UM_EDIT_QLM_STOCK, 0, true}}},
        {5, 4, u"@STG", unknownPractice, {{Target::Parent, UM_EDIT_QLM_STOCK, 0, true}}},
        {5, 3, u"@STG", practice, {}},
        {1, 3022, u"내용", MakeRow(LogRow{u"1", u"2"}), {}},
        {2, 0, u"", MakeRow(Quote(100)), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shape(ClickPosts(c.kind, c.sub, c.label, c.record, hub)), c.expected) << "case " << (&c - cases);

    // The strategy rows post a copy of the master with the row's price; the hub's packet keeps its own.
    const auto posts = ClickPosts(1, 102, u"@STG", strategy, hub);
    // Stops the test on a wrong count, because the lines below index both posts.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].master->GetTagInt64("CPRC", 0), 4500);
    // Compares pointers: the two posts share one copy instead of each making its own.
    EXPECT_EQ(posts[0].master, posts[1].master);
    // The hub's packet must still have its old price, as other readers share it.
    EXPECT_EQ(hub.master[u"005930"]->GetTagInt64("CPRC", 0), 100);
    EXPECT_EQ(posts[0].master->GetTag("HNAME"), u"삼성전자");
    // The others carry the hub's packet and the row itself.
    const auto sel = ClickPosts(1, 101, u"", holding, hub);
    // Also a pointer comparison: a balance row sends the hub's own packet, with no copy made.
    EXPECT_EQ(sel[0].master, hub.master[u"005930"]);
    EXPECT_EQ(sel[0].record, holding);
}

// Checks the menu chosen for a row, its disabled items, and what the right click changes on the
// way: the hub's context stock for stock lists, the selection posts for account lists.
TEST(GridActions, RightClickTable)
{
    FakeHub hub;
    hub.Add(u"005930", u"삼성전자");
    hub.Add(u"000660", u"하이닉스");
    // Each stock is on just one of the two lists, so the item to add it there is disabled while
    // the other one stays enabled.
    hub.favorites.insert(u"005930");
    hub.closePrice.insert(u"000660");
    const RowPtr fav = MakeRow(Stock(u"005930", u"삼성전자", 1, Quote(12100)));
    const RowPtr closeListed = MakeRow(Stock(u"000660", u"하이닉스", 1));

    // Collects the ids in menu order, so an expected list with several ids would have to follow
    // that order.
    auto disabled = [](const RightClick& rc) {
        std::vector<int> ids;
        for (const MenuItem& i : rc.items)
            if (i.disabled)
                ids.push_back(i.id);
        return ids;
    };
    // The popup is a position in Menu368(), and the price is the one the hub must have been given
    // as context.
    struct Case {
        int sub;
        RowPtr row;
        int popup;
        std::vector<int> disabled;
        int price;
    } stockCases[] = {
        {3007, fav, 2, {ID_ADD_FAVORITE}, 12100},
        {3007, closeListed, 2, {ID_ADD_CLOSE_PRICE}, 0},  // no quote: the context price is 0
        {3010, fav, 1, {}, 12100},
        {3009, fav, 0, {}, 12100},
        {3020, closeListed, 3, {}, 0},
        {3004, fav, 2, {ID_ADD_FAVORITE}, 12100},
    };
    for (const Case& c : stockCases) {
        // Several rows in turn expect 12100. Without this reset, a right click that never set the
        // context price would pass on the value left by the row before.
        hub.contextPrice = -1;
        const RightClick rc = RightClickMenu(0, c.sub, c.row, hub);
        EXPECT_EQ(rc.popup, c.popup) << c.sub;
        EXPECT_EQ(disabled(rc), c.disabled) << c.sub;
        EXPECT_EQ(hub.contextCode, std::get<StockRow>(*c.row).shcode);
        EXPECT_EQ(hub.contextPrice, c.price);
        // Disabled items stay in the menu, so the count has to equal that of the full menu.
        EXPECT_EQ(rc.items.size(), Menu368()[c.popup].items.size());
    }

    // Account lists: the row under the cursor is made current before its menu.
    const RowPtr noStrategy = MakeRow(Holding(u"005930", u"삼성전자", 1, 100, 300, 0));
    // The strategy number in field 16 is the only difference between the two holdings: 0 disables
    // the delete item, 4 leaves the whole menu enabled.
    const RowPtr withStrategy = MakeRow(Holding(u"005930", u"삼성전자", 1, 100, 300, 4));
    RightClick rc = RightClickMenu(1, 101, noStrategy, hub);
    EXPECT_EQ(rc.popup, 4);
    EXPECT_EQ(disabled(rc), std::vector<int>{ID_STRATEGY_DELETE});
    // Must hold before the next line may read the first post.
    ASSERT_EQ(Shape(rc.selectPosts), (std::vector<Post>{{Target::MainView, UM_SELECT_BALANCE, 0, true}}));
    EXPECT_EQ(rc.selectPosts[0].record, noStrategy);
    EXPECT_TRUE(disabled(RightClickMenu(1, 101, withStrategy, hub)).empty());
    rc = RightClickMenu(1, 102, MakeRow(Line({{0, u"005930"}, {10, u"1"}})), hub);
    EXPECT_EQ(rc.popup, 5);
    EXPECT_EQ(Shape(rc.selectPosts), std::vector<Post>{kSelectStock0});
    EXPECT_EQ(RightClickMenu(1, 105, MakeRow(Line({{0, u"005930"}})), hub).popup, 6);
    // A row that cannot be made current gets no menu; other lists have none.
    EXPECT_EQ(RightClickMenu(1, 101, MakeRow(Holding(u"999999", u"x", 1, 1, 1)), hub).popup, -1);
    // A click on list 103 does select a stock, but a right click there opens no menu; -1 means
    // none.
    EXPECT_EQ(RightClickMenu(1, 103, noStrategy, hub).popup, -1);
    EXPECT_EQ(RightClickMenu(1, 101, nullptr, hub).popup, -1);
    EXPECT_EQ(RightClickMenu(6, 0, MakeRow(LogRow{}), hub).popup, -1);

    // The menu's texts.
    EXPECT_EQ(Menu368()[2].name, u"ID_OV");
    EXPECT_EQ(Menu368()[4].items[1].text, u"전략삭제");
    EXPECT_EQ(Menu368()[3].items[0].text, u"종가매매");
}

namespace {

// A window that records the grid messages it receives and, like a real receiver, takes over the
// data they carry. A test has to pump the message queue before it reads what was caught.
class Catcher : public ovp::Window {
public:
    struct Got {
        ovp::UINT msg;
        ovp::WPARAM wParam;
        std::shared_ptr<const Packet> master;
        RowPtr record;
    };
    std::vector<Got> got;
    Catcher() { Create(); }
    // The window is destroyed while this class still exists. Once the base destructor runs,
    // virtual calls no longer reach the WindowProc below.
    ~Catcher() override { Destroy(); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override
    {
        // Messages below WM_USER, apart from WM_COMMAND, come from the window system, and their
        // lParam is not a GridMessage. They must be turned away before the next line takes
        // ownership of that value.
        if (msg < ovp::WM_USER && msg != WM_COMMAND)
            return 0;
        // The receiver owns the data: it is freed when this function returns, on whichever path.
        std::unique_ptr<GridMessage> data(reinterpret_cast<GridMessage*>(lParam));
        // Gives up the pointer without freeing it, which also leaves it null, so the record below
        // gets a null packet and row.
        if (msg == WM_COMMAND || msg == UM_OPEN_STRATEGY || msg == UM_OPEN_CLOSE_TRADE)
            data.release();  // plain messages carry no data
        // Copies the shared pointers out, which keeps the packet and row alive after the message
        // data is freed.
        got.push_back({msg, wParam, data ? data->master : nullptr, data ? data->record : nullptr});
        return 0;
    }
};

}  // namespace

// Posted messages are read later than they are sent, so they must hold their own references to the
// packet and the row.
TEST(GridActions, DeliveredPostsOutliveTheRowsAndTheHubsLists)
{
    Catcher mainView, parent;
    // The hub and the row list are on the heap so that both can be destroyed between sending and
    // receiving.
    auto hub = std::make_unique<FakeHub>();
    hub->Add(u"005930", u"삼성전자");
    auto rows =
        std::make_unique<std::vector<RowPtr>>(std::vector<RowPtr>{MakeRow(Line({{0, u"005930"}, {10, u"4500"}}))});
    // The list of posts is a temporary that is gone after this statement. From then on only the
    // queued messages can keep the price copy and the row alive.
    ASSERT_TRUE(Deliver(ClickPosts(1, 105, u"@DEL", (*rows)[0], *hub), mainView.handle(), parent.handle()));
    // The worker replaces the lists before the main view gets to the messages.
    rows.reset();
    hub.reset();
    // Runs until the queue is empty; nothing is recorded in the windows before this.
    while (ovp::PumpOneMessage()) {}
    ASSERT_EQ(mainView.got.size(), 2u);
    EXPECT_EQ(mainView.got[0].msg, UM_SELECT_STOCK);
    // The price 4500 comes from the row's field 10, so the copy made for the post has outlived
    // both the hub and the row list.
    EXPECT_EQ(mainView.got[0].master->GetTagInt64("CPRC", 0), 4500);
    EXPECT_EQ(std::get<AccountRow>(*mainView.got[0].record).Text(0), u"005930");
    EXPECT_EQ(mainView.got[1].msg, WM_COMMAND);
    EXPECT_EQ(mainView.got[1].wParam, static_cast<ovp::WPARAM>(ID_CLOSE_DELETE));
    EXPECT_TRUE(parent.got.empty());
    // A message to a window that is gone frees its data.
    EXPECT_FALSE(Deliver({GridPost{Target::Parent, UM_EDIT_QLM_STOCK, 0, true, nullptr, MakeRow(LogRow{}), 0}},
                         mainView.handle(), ovp::Hwnd{}));
}
