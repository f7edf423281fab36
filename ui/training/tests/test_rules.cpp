// The back-test rules of the training: the first buy, the ladder's prices, a scripted day through
// every rule against a fixture, re-buying after a settlement, the stop loss, the rules of a new
// day and the settings that would otherwise overflow or divide by zero.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstring>

#include "ui/training/TrainingRules.h"

namespace ovui::training {
namespace {

using ovui::charts::ChartLine;

struct Row {
    int ymd;
    int hms;
    std::u16string text;
    ColorRef colour;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << r.ymd << ' ' << r.hms << " \"" << QString::fromStdU16String(r.text).toStdString() << "\" " << r.colour;
}

struct Recorder : TrainingSink {
    std::vector<Row> rows;
    std::vector<ChartLine> lines;
    int nextDays = 0;
    void AddLog(int ymd, int hms, std::u16string text, ColorRef colour) override
    {
        rows.push_back({ymd, hms, std::move(text), colour});
    }
    void ReplaceLadderLines(std::span<const ChartLine> l) override { lines.assign(l.begin(), l.end()); }
    void ArmNextDay() override { ++nextDays; }
};

ChartLine L(char16_t type, std::int64_t price, int date)
{
    return LadderLine(type, price, date);
}

constexpr int kDay = 20240105;

ov::Packet Strategy(std::u16string_view extra)
{
    std::u16string text = u"<PKT><LIMIT>4</LIMIT><MULTI>4</MULTI><TARGET1>5</TARGET1><SCNT>10</SCNT><SSEC>30</SSEC>"
                          u"<CUT>0</CUT><SEED>100000000</SEED><RECURSIVE>0</RECURSIVE>";
    for (int k = 2; k <= 20; ++k)
        text += u"<TARGET" + QString::number(k).toStdU16String() + u">2.5</TARGET" +
                QString::number(k).toStdU16String() + u">";
    // The tags given first are the ones read.
    return ov::Packet(u"<PKT>" + std::u16string(extra) + text.substr(5) + u"</PKT>");
}

struct Fixture {
    Recorder sink;
    TrainingRules rules{sink};
    explicit Fixture(std::u16string_view extra = {}, int market = 1, int etf = 0)
    {
        rules.SetStrategy(TrainingStrategy::FromPacket(Strategy(extra)));
        rules.SetStock({market, etf, u"005930", u"삼성전자", 20240102});
        rules.SetCurrentDate(kDay);
        rules.ZeroAccount();
        rules.ResetForLoad();
    }
};

DayTick T(int time, int price, int ask, int bid)
{
    return {time, price, ask, bid};
}

TEST(TrainingRules, FirstBuyOfTheLadder)
{
    Fixture f;
    ASSERT_TRUE(f.rules.StartCycle(10000, true));
    const TRAINACCT& a = f.rules.Account();
    EXPECT_EQ(a.unitAmount, 800000);
    EXPECT_EQ(a.totalQty, 80);
    EXPECT_EQ(a.held, 80);
    EXPECT_EQ(a.firstQty, 80);
    EXPECT_EQ(a.bought, 800000);
    EXPECT_EQ(a.cash, 100000000 - 800800);
    EXPECT_EQ(a.deposit, 100000000);
    EXPECT_EQ(a.trigger, 9500);
    EXPECT_EQ(a.target, 10500);
    EXPECT_EQ(a.step, 1);
    EXPECT_EQ(a.market, 1);
    EXPECT_EQ(f.sink.nextDays, 1);
    ASSERT_EQ(f.sink.rows.size(), 1u);
    EXPECT_EQ(f.sink.rows[0],
              (Row{kDay, 153000, u"삼성전자(005930) 1차 매수 : 10,000 , 수량 80 주 ", Rgb(1, 159, 66)}));
    EXPECT_EQ(f.sink.lines,
              (std::vector<ChartLine>{L(u'v', 0, 20240102), L(u'b', 10000, 1), L(u'b', 9500, 2), L(u't', 10500, 0)}));

    // A cycle already open buys nothing but still takes the next day.
    EXPECT_FALSE(f.rules.StartCycle(9000, true));
    EXPECT_EQ(f.rules.Account().totalQty, 80);
    EXPECT_EQ(f.sink.nextDays, 2);

    // No price: a row and nothing else, not even the next day.
    Fixture g;
    EXPECT_FALSE(g.rules.StartCycle(0, true));
    EXPECT_EQ(g.sink.nextDays, 0);
    EXPECT_EQ(g.rules.Account().step, 0);
    ASSERT_EQ(g.sink.rows.size(), 1u);
    EXPECT_EQ(g.sink.rows[0], (Row{0, 0, u"매수가 확인 실패 다시 시도 해 주세요", Rgb(231, 17, 14)}));

    // A price above the unit amount still buys one share.
    Fixture h;
    ASSERT_TRUE(h.rules.StartCycle(1'500'000, false));
    EXPECT_EQ(h.rules.Account().totalQty, 1);
    EXPECT_EQ(h.rules.Account().bought, 1'500'000);
}

TEST(TrainingRules, RoundingToTheTick)
{
    struct Case {
        int market, etf;
        int price, rounded;
    } cases[] = {
        {1, 0, 9505, 9500},      // an exact half rounds down
        {1, 0, 9506, 9510},      //
        {1, 0, 9500, 9500},      //
        {1, 0, 10025, 10020},    // tick 10 up to 19,999
        {1, 0, 20025, 20000},    // tick 50 from 20,000
        {1, 0, 20026, 20050},    //
        {2, 0, 123450, 123400},  // tick 100 from 50,000
        {1, 0, 250250, 250000},  // tick 500 from 200,000, KOSPI and KOSDAQ alike
        {2, 0, 250251, 250500},  //
        {1, 1, 9503, 9505},      // an ETF always ticks by 5
        {1, 1, 9502, 9500},      //
        {3, 0, 1003, 1005},      // other markets tick by 5
    };
    for (const Case& c : cases) {
        Fixture f({}, c.market, c.etf);
        EXPECT_EQ(f.rules.RoundPrice(c.price), c.rounded) << c.market << ' ' << c.etf << ' ' << c.price;
    }
}

// One day through every rule: a further buy short of cash, the target turning into the hold
// line with its first slice at the bid, the line trailing, a slice after SSEC and none before,
// a break skipped over a wide spread, the break that sells the rest and the settlement.
TEST(TrainingRules, AScriptedDayEqualsItsFixture)
{
    Fixture f(u"<LIMIT>2</LIMIT><MULTI>1</MULTI><TARGET2>3</TARGET2><SCNT>4</SCNT><SEED>10000000</SEED>");
    ASSERT_TRUE(f.rules.StartCycle(10000, false));
    EXPECT_EQ(f.rules.Account().cash, 4'995'000);
    EXPECT_EQ(f.rules.Account().trigger, 9800);
    f.sink.rows.clear();

    const DayTick day[] = {
        T(90000, 9900, 9900, 9890),    T(90100, 9800, 9800, 9790),    T(90200, 10200, 10250, 10200),
        T(90210, 10400, 10450, 10350), T(90230, 10300, 10350, 10300), T(90240, 10300, 10350, 10300),
        T(90250, 10250, 10300, 10150), T(90300, 10210, 10300, 10200), T(90400, 9000, 9000, 8990),
    };
    EXPECT_EQ(f.rules.ReplayTicks(day), 8u) << "the settlement ends the day";

    const ColorRef buy = Rgb(1, 159, 66), slice = Rgb(245, 176, 0);
    const std::vector<Row> expected = {
        {kDay, 90100, u"2차 매수 : 9,800 , 수량 509 주 => 평단 : 9,899 보유수량 : 1,009 목표가 10,200", buy},
        {kDay, 90200, u"2차 목표가 도달 :  10,200 보유선 설정 ", Rgb(206, 32, 183)},
        {kDay, 90200, u"분할매도 10,200원 252주 ", slice},
        {kDay, 90210, u"보유가 설정 10,300", Rgb(50, 50, 50)},
        {kDay, 90230, u"분할매도 10,300원 252주 ", slice},
        {kDay, 90250, u"매수호가 갭과 현재가 차이가 많아 SKIP 보유선 이탈 SKIP 10,250, 10,150", Rgb(128, 128, 128)},
        {kDay, 90300, u"보유선이탈 10,200원 505주 (현재가 : 10,210, 매수호가 : 10,200)", Rgb(207, 0, 0)},
        {kDay, 90300, u"매도 완료 세금 : 30,951, 수수료 : 20,305 매매수익 : 277,544", Rgb(231, 17, 14)},
    };
    EXPECT_EQ(f.sink.rows, expected);
    // The last buy drew the average and the target; no stop line without CUT.
    EXPECT_EQ(f.sink.lines, (std::vector<ChartLine>{L(u'v', 0, 20240102), L(u'b', 9899, 0), L(u't', 10200, 0)}));

    TRAINACCT want;
    want.market = 1;
    want.target = 10200;  // kept until the next first buy, as are the quantities and the amount sold
    want.initialDeposit = 10'000'000;
    want.deposit = want.cash = 10'277'544;
    want.totalQty = 1009;
    want.sold = 10'317'000;
    want.soldQty = 1009;
    want.firstQty = 500;
    want.unitAmount = 5'000'000;
    want.totalFee = 20'305;
    want.totalTax = 30'951;
    const TRAINACCT& a = f.rules.Account();
    EXPECT_EQ(std::memcmp(&a, &want, sizeof a), 0)
        << a.step << ' ' << a.average << ' ' << a.hold << ' ' << a.lastSell << ' ' << a.target << ' ' << a.stop << ' '
        << a.trigger << ' ' << a.peak << ' ' << a.cash << ' ' << a.deposit << ' ' << a.bought << ' ' << a.totalQty
        << ' ' << a.sold << ' ' << a.soldQty << ' ' << a.held << ' ' << a.totalFee << ' ' << a.totalTax;
}

TEST(TrainingRules, RecursiveDecidesWhatFollowsASettlement)
{
    for (const int recursive : {0, 1}) {
        Fixture f(recursive ? u"<RECURSIVE>1</RECURSIVE><SCNT>1</SCNT>" : u"<SCNT>1</SCNT>");
        ASSERT_TRUE(f.rules.StartCycle(10000, false));
        const DayTick day[] = {
            T(90000, 10500, 10550, 10500),  // target: hold line and the whole position in one slice
            T(90010, 10500, 10550, 10500),  // sold out: settled here
            T(90020, 10600, 10650, 10600),  // RECURSIVE 1: a new cycle at the ask
            T(90030, 10600, 10650, 10600),
        };
        int pauses = 0;
        static int* counter;
        counter = &pauses;
        const std::size_t evaluated = f.rules.ReplayTicks(day, [] { ++*counter; });
        if (recursive == 0) {
            EXPECT_EQ(evaluated, 2u);
            EXPECT_EQ(f.rules.Account().step, 0);
            EXPECT_EQ(pauses, 0);
        } else {
            EXPECT_EQ(evaluated, 4u);
            EXPECT_EQ(pauses, 1);
            EXPECT_EQ(f.rules.Account().step, 1);
            EXPECT_EQ(f.rules.Account().average, 10650);
            EXPECT_EQ(f.sink.rows.back().text, u"삼성전자(005930) 1차 매수 : 10,650 , 수량 75 주 ");
        }
        EXPECT_EQ(f.sink.rows[3].text.substr(0, 5), u"매도 완료") << recursive;
    }
}

TEST(TrainingRules, StopLossAtTheBidNeverAtABidOfZero)
{
    for (const std::u16string_view cut : {u"0", u"0.00"}) {
        Fixture f(u"<LIMIT>1</LIMIT><CUT>" + std::u16string(cut) + u"</CUT>");
        f.rules.StartCycle(10000, false);
        EXPECT_EQ(f.rules.Account().stop, 0);
        EXPECT_EQ(f.sink.lines.size(), 3u) << "no stop line";
    }
    Fixture f(u"<LIMIT>1</LIMIT><CUT>3</CUT>");
    f.rules.StartCycle(10000, false);
    EXPECT_EQ(f.rules.Account().trigger, 0);
    EXPECT_EQ(f.rules.Account().stop, 9700);
    EXPECT_EQ(f.sink.lines,
              (std::vector<ChartLine>{L(u'v', 0, 20240102), L(u'b', 10000, 1), L(u'c', 9700, 0), L(u't', 10500, 0)}));
    EXPECT_EQ(f.rules.OnTick(T(90000, 9000, 9000, 0)), TrainingRules::TickOutcome::Next);
    EXPECT_EQ(f.rules.Account().held, 10000) << "a bid of 0 never stops";
    EXPECT_EQ(f.rules.OnTick(T(90100, 9710, 9710, 9710)), TrainingRules::TickOutcome::Next);
    EXPECT_EQ(f.rules.OnTick(T(90200, 9700, 9710, 9700)), TrainingRules::TickOutcome::EndDay);
    EXPECT_EQ(f.sink.rows.back(),
              (Row{kDay, 90200, u"손절 세금 : 291,000, 수수료 : 197,000 매매손실 : -3,488,000", Rgb(0, 0, 184)}));
    EXPECT_EQ(f.rules.Account().deposit, 100'000'000 - 3'488'000);
    EXPECT_EQ(f.rules.Account().step, 0);
}

TEST(TrainingRules, HoldingUsesThePriceWhenTheBidIsZero)
{
    Fixture f(u"<SCNT>1</SCNT><SSEC>0</SSEC>");
    f.rules.StartCycle(10000, false);
    f.rules.OnTick(T(90000, 10500, 10550, 10400));  // target reached, bid below the line: no slice
    ASSERT_EQ(f.rules.Account().hold, 10500);
    EXPECT_EQ(f.rules.Account().held, 80);
    f.rules.OnTick(T(90100, 10500, 10550, 0));  // P = the price 10,500: at the line, a slice
    EXPECT_EQ(f.sink.rows.back().text.substr(0, 5), u"매도 완료");
    EXPECT_EQ(f.rules.Account().sold, 80 * 10500);
}

TEST(TrainingRules, CloseAndNextDayRules)
{
    Fixture f;
    ov::TICK previous{.date = 20240104, .close = 9900};
    EXPECT_EQ(f.rules.TakeNextDay(ov::TICK{.high = 20000, .low = 1}, &previous),
              TrainingRules::NextDayOutcome::NoCycle);
    EXPECT_FALSE(f.rules.LiquidateAtClose(&previous, true));
    f.rules.StartCycle(10000, false);

    struct Case {
        int high, low;
        float rate;
        TrainingRules::NextDayOutcome outcome;
    } cases[] = {
        {10500, 9600, 1.0f, TrainingRules::NextDayOutcome::Replay},   // reaches the target
        {10400, 9500, -1.0f, TrainingRules::NextDayOutcome::Replay},  // reaches the trigger
        {10400, 9510, 0.0f, TrainingRules::NextDayOutcome::Skipped},  // between the two
    };
    for (const Case& c : cases) {
        f.sink.rows.clear();
        EXPECT_EQ(f.rules.TakeNextDay(ov::TICK{.high = c.high, .low = c.low, .rate = c.rate}, &previous), c.outcome);
        if (c.outcome == TrainingRules::NextDayOutcome::Skipped) {
            EXPECT_EQ(f.sink.rows, (std::vector<Row>{{kDay, 0, u"가격범위에 전략 해당 없음.", Rgb(128, 128, 128)}}));
        }
    }
    f.sink.rows.clear();
    EXPECT_EQ(f.rules.TakeNextDay(ov::TICK{.high = 11000, .low = 11000, .rate = 10.5f}, &previous),
              TrainingRules::NextDayOutcome::Liquidated);
    // 80 shares at the previous close 9,900: sold 792,000, tax 2,376, fee 800 + 792.
    const std::vector<Row> expected = {
        {kDay, 0, u"락발생 전일종가로 청산 합니다.", Rgb(128, 128, 128)},
        {kDay, 0, u"종가청산 세금 : 2,376, 수수료 : 1,592 매매손익 : -11,968", Rgb(0, 0, 184)},
    };
    EXPECT_EQ(f.sink.rows, expected);
    EXPECT_EQ(f.sink.nextDays, 0);
    EXPECT_EQ(f.rules.Account().deposit, 100'000'000 - 11'968);

    // The close-sell of the current day wishes for the next day; a profit is drawn red.
    f.rules.StartCycle(10000, false);
    ov::TICK today{.date = kDay, .close = 11000};
    EXPECT_TRUE(f.rules.LiquidateAtClose(&today, true));
    EXPECT_EQ(f.sink.rows.back().colour, Rgb(207, 0, 0));
    EXPECT_EQ(f.sink.nextDays, 1);
}

// Settings that a hand-edited file can hold: none may overflow, divide by zero or buy a negative
// number of shares.
TEST(TrainingRules, RobustAgainstExtremeSettings)
{
    {  // 11^19 passes 64 bits: no unit amount, the first buy takes one share.
        Fixture f(u"<LIMIT>20</LIMIT><MULTI>10</MULTI>");
        ASSERT_TRUE(f.rules.StartCycle(10000, false));
        EXPECT_EQ(f.rules.Account().unitAmount, 0);
        EXPECT_EQ(f.rules.Account().totalQty, 1);
    }
    {  // 10^19 likewise.
        Fixture f(u"<LIMIT>20</LIMIT><MULTI>9</MULTI>");
        ASSERT_TRUE(f.rules.StartCycle(10000, false));
        EXPECT_EQ(f.rules.Account().unitAmount, 0);
    }
    for (const std::u16string_view scnt : {u"<SCNT>0</SCNT>", u"<SCNT>-3</SCNT>", u"<SCNT>x</SCNT>"}) {
        Fixture f(std::u16string(scnt) + u"<SSEC>0</SSEC>");
        f.rules.StartCycle(10000, false);
        f.rules.OnTick(T(90000, 10500, 10550, 10500));
        f.rules.OnTick(T(90100, 10500, 10550, 10500));
        EXPECT_EQ(f.rules.Account().held, 0) << QString::fromStdU16String(std::u16string(scnt)).toStdString();
    }
    {  // A first share far above the deposit leaves the cash below minus one share: the further buy
       // takes 0 shares, not -1.
        Fixture f(u"<SEED>1000000</SEED>");
        ASSERT_TRUE(f.rules.StartCycle(30'000'000, false));
        ASSERT_LT(f.rules.Account().cash, 0);
        const int trigger = f.rules.Account().trigger;
        f.rules.OnTick(T(90000, trigger, trigger, trigger - 1000));
        EXPECT_EQ(f.rules.Account().step, 2);
        EXPECT_EQ(f.rules.Account().totalQty, 1);
        EXPECT_EQ(f.rules.Account().held, 1);
        EXPECT_EQ(f.rules.Account().average, 30'000'000);
    }
}

// A record that is not wholly sane is left out and counted: it never sells the holding at 0 won,
// never reaches the target with a junk price, never moves the hold line.
TEST(TrainingRules, DamagedTicksAreNeverTradedOn)
{
    // Time, price, ask and bid as the record's fields 0, 4, 21 and 22 hold them.
    auto line = [](const char16_t* time, const char16_t* price, const char16_t* ask, const char16_t* bid) {
        QStringList f(26, QString());
        f[0] = QString::fromStdU16String(time);
        f[4] = QString::fromStdU16String(price);
        f[21] = QString::fromStdU16String(ask);
        f[22] = QString::fromStdU16String(bid);
        f[23] = QStringLiteral("00");
        return u'^' + f.join(u'^');
    };
    const struct {
        const char* what;
        const char16_t *time, *price, *ask, *bid;
    } damaged[] = {
        {"empty prices", u"93000", u"", u"", u""},
        {"a junk price", u"93000", u"99999999", u"99999999", u"99999999"},
        {"beyond any price", u"93000", u"100000000", u"0", u"0"},
        {"out of the day's band", u"93000", u"20000", u"20050", u"19950"},
        {"a bid out of the band", u"93000", u"10500", u"10550", u"1"},
        {"a price with junk", u"93000", u"10500x", u"10550", u"10500"},
        {"a negative bid", u"93000", u"10500", u"10550", u"-10500"},
        {"a blank in the ask", u"93000", u"10500", u" 10550", u"10500"},
        {"a price of 0", u"93000", u"0", u"10550", u"10500"},
        {"no time", u"", u"10500", u"10550", u"10500"},
        {"no such time", u"96100", u"10500", u"10550", u"10500"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        const QString bad = line(d.time, d.price, d.ask, d.bid);
        const DayTicks parsed = ParseDayTicks(
            (line(u"90000", u"10000", u"10050", u"10000") + "\r\n" + bad + "\r\n").toStdU16String(), 10000);
        ASSERT_EQ(parsed.ticks.size(), 1u);
        EXPECT_EQ(parsed.ticks[0].price, 10000);
        EXPECT_EQ(parsed.damaged, 1u);

        // Buying (the target 10,500 ahead) and holding (the hold line at 10,500, the bid below it).
        for (const bool holding : {false, true}) {
            Fixture f;
            f.rules.StartCycle(10000, false);
            if (holding)
                f.rules.OnTick(T(90000, 10500, 10550, 10400));
            const TRAINACCT before = f.rules.Account();
            const std::size_t rows = f.sink.rows.size();
            f.rules.ReplayTicks(ParseDayTicks(bad.toStdU16String(), 10000).ticks);
            EXPECT_EQ(f.sink.rows.size(), rows) << holding << ' ' << f.sink.rows.back();
            EXPECT_EQ(std::memcmp(&f.rules.Account(), &before, sizeof before), 0) << holding;
        }
    }
    // Without the day's close only the exchange's limit bounds a price.
    EXPECT_EQ(ParseDayTicks(line(u"93000", u"20000", u"20050", u"19950").toStdU16String()).ticks.size(), 1u);
}

TEST(TrainingRules, DayTicksTimesAndLogTexts)
{
    auto line = [](int time, int price, int ask, int bid, const char* type) {
        QStringList f(26, QString());
        f[0] = QString::number(time);
        f[4] = QString::number(price);
        f[21] = QString::number(ask);
        f[22] = QString::number(bid);
        f[23] = QString::fromLatin1(type);
        return f.join(u'^');
    };
    const QString text = u'^' + line(90000, 100, 105, 95, "00") + "\r\n\r\n  \r\n" + line(90001, 101, 0, 0, "01") +
                         "\r\n" + line(90002, 102, 106, 96, "03");
    const std::vector<DayTick> ticks = ParseDayTicks(text.toStdU16String()).ticks;
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].time, 90000);
    EXPECT_EQ(ticks[0].ask, 105);
    EXPECT_EQ(ticks[1].price, 102);
    EXPECT_EQ(ticks[1].bid, 96);

    EXPECT_EQ(HhmmssToSeconds(90230), 9 * 3600 + 2 * 60 + 30);
    EXPECT_EQ(HhmmssToSeconds(153000), 15 * 3600 + 30 * 60);
    EXPECT_EQ(HhmmssToSeconds(0), 0);
    EXPECT_EQ(HhmmssToSeconds(1234567), (12 * 60 + 34) * 60 + 56);  // "%06d" keeps seven digits
    EXPECT_EQ(HhmmssToSeconds(-5), 5);                              // "-00005": "-0", "00" and "05"

    EXPECT_EQ(LogDateText(20240105), u"2024.01.05");
    EXPECT_EQ(LogTimeText(90230), u"09:02:30");
    EXPECT_EQ(LogDateText(0), u"-");
    EXPECT_EQ(LogTimeText(0), u"-");
}

}  // namespace
}  // namespace ovui::training
