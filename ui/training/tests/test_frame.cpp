// The training frame: the top bar's requests and commands, the busy gate, the reply handed on only
// for the request made, closing; and the account box, day view and summary zones as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "common/link/WindowMessages.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CommaText.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/testing/OffscreenWindow.h"
#include "stand-ins/OVZone/CBaseWnd.h"
#include "ui/training/CTrainingFrame.h"
#include "ui/training/CTrainingJanObj.h"
#include "ui/training/CTrainingSummaryObj.h"
#include "ui/training/CTrainingTickViewObj.h"
#include "ui/training/CTrainingTopBar.h"
#include "ui/training/TrainingFrameMessages.h"
#include "ui/training/tests/TrainingTestSeries.h"

namespace ovui::training {
namespace {

using ovp::test::Offscreen;

// The colours are compared exactly against cells and log lines: red marks a gain and the busy
// message, blue a loss, and the dark grey a value that is neither.
const QColor kRed{207, 0, 0};
const QColor kFrameBlue{0, 0, 184};
const QColor kText{50, 50, 50};

// The main view as the frame sees it: counts UM_TRAINING_CLOSED.
class ViewDouble : public ovp::WidgetWindow {
public:
    int closed = 0;

protected:
    ovp::LRESULT WindowProc(ovp::UINT m, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (m == ov::link::UM_TRAINING_CLOSED)
            ++closed;
        // The message is counted and still goes to the base class, so the window handles it as it
        // would without the double.
        return WidgetWindow::WindowProc(m, w, l);
    }
};

// Keeps each packet the frame sends instead of passing it on, so a test reads the requests from
// `sent` in order. The view handle is only borrowed: the view has to outlive this object.
class LinkDouble : public TrainingHost {
public:
    explicit LinkDouble(ovp::Hwnd view) : view_(view) {}
    void SendToRelay(const ov::Packet& p) override { sent.push_back(p); }
    ovp::Hwnd MainView() const override { return view_; }
    ov::picker::StockList SortedStocks() const override { return {}; }
    ov::picker::StockList RecentStocks() const override { return {}; }
    std::vector<ov::Packet> sent;

private:
    ovp::Hwnd view_;
};

// A body whose busy flag and series the test sets.
class BodyDouble : public TrainingBody {
public:
    // The widget belongs to its Qt parent, which deletes it; this class holds a plain pointer and
    // must not delete it too.
    explicit BodyDouble(QWidget* parent) : widget(new QWidget(parent)) {}
    QWidget* Widget() override { return widget; }
    // The text arrives as a view, so it is copied into a string that stays valid after the reply
    // packet is gone.
    void OnDayListReply(std::u16string_view text) override { replies.emplace_back(text); }
    bool IsBusy() const override { return busy; }
    void AddLog(int, int, const QString& text, const QColor& color) override { logs.emplace_back(text, color); }
    ov::CChartSeries* Series() override { return series; }
    void SetTool(int t) override { tool = t; }
    void Repaint() override { ++repaints; }
    // Keeps the function the frame hands over, so a test can call `send` and act as a body making
    // a request of its own.
    void SetRelaySender(std::function<void(const ov::Packet&)> s) override { send = std::move(s); }

    QWidget* widget;
    bool busy = false;
    ov::CChartSeries* series = nullptr;
    int tool = 0, repaints = 0;
    std::vector<std::u16string> replies;
    std::vector<std::pair<QString, QColor>> logs;
    std::function<void(const ov::Packet&)> send;
};

// Member order matters: the link needs the view's handle, and the frame takes the link and fills
// `body` through its factory. With `body` declared after the frame, its null initialiser would run
// last and wipe the pointer. Destruction runs the other way, so the frame goes before the link and
// view it uses.
struct FrameFixture : testing::Test {
    FrameFixture()
        : link(view.handle()), frame(link, [this](QWidget* parent) {
              // The frame takes ownership of the body; the fixture copies the raw pointer first
              // and may use it only while the frame lives.
              auto b = std::make_unique<BodyDouble>(parent);
              body = b.get();
              return b;
          })
    {}
    // Only builds the packet; the overload below delivers it, hence the nested
    // `Reply(Reply(code))` in the tests. The default dates are valid eight-digit ones, so a test
    // passes its own only when the date matters.
    ov::Packet Reply(const char16_t* code, const char16_t* st = u"20240102", const char16_t* ed = u"20240329")
    {
        ov::Packet p(ov::kind::kTraining);
        p.AddTag("SHCODE", code);
        p.AddTag("HNAME", u"삼성전자");
        p.AddTag("ST", st);
        p.AddTag("ED", ed);
        return p;
    }
    void Reply(const ov::Packet& p) { ovp::Send<FramePacket>(frame.handle(), kFrameDayList, p); }

    Offscreen<ViewDouble> view;
    LinkDouble link;
    BodyDouble* body = nullptr;
    Offscreen<CTrainingFrame> frame;
};

TEST_F(FrameFixture, SetSendsTheChosenStockAndPeriodAndNothingWhileBusy)
{
    CTrainingTopBar& bar = frame->TopBar();
    bar.CodePicker().Edit()->setText(QStringLiteral("005930"));
    bar.SetDates(QDate(2024, 1, 2), QDate(2024, 3, 29));
    bar.OnCommand(CTrainingTopBar::kSetId);
    ASSERT_EQ(link.sent.size(), 1u);
    // The whole text is compared, so tag order counts as well. TP 0 carries the chosen code and
    // period; TP 1, the random pick, carries neither.
    EXPECT_EQ(link.sent[0].GetText(),
              u"<PKT><GBN>6501</GBN><TP>0</TP><SHCODE>005930</SHCODE><ST>20240102</ST><ED>20240329</ED></PKT>");
    bar.OnCommand(CTrainingTopBar::kRandomId);
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1].GetText(), u"<PKT><GBN>6501</GBN><TP>1</TP></PKT>");

    body->busy = true;
    bar.OnCommand(CTrainingTopBar::kSetId);
    bar.OnCommand(CTrainingTopBar::kRandomId);
    // Still the two packets sent before the body became busy: a refused command is dropped, not
    // queued for later.
    EXPECT_EQ(link.sent.size(), 2u);
    // One log entry for each refused command, and none from the two that went through.
    ASSERT_EQ(body->logs.size(), 2u);
    EXPECT_EQ(body->logs[0].first, QStringLiteral("아직 처리 중입니다."));
    EXPECT_EQ(body->logs[0].second, kRed);
}

TEST_F(FrameFixture, OnlyTheReplyToTheRequestMadeReachesTheBody)
{
    CTrainingTopBar& bar = frame->TopBar();
    const QDate before(2023, 5, 6);
    // A date that no reply carries, so any change to the bar's dates can be told apart below.
    bar.SetDates(before, before);
    Reply(Reply(u"005930"));  // nothing asked yet
    EXPECT_TRUE(body->replies.empty());

    ov::Packet ask(ov::kind::kTraining);
    ask.AddTagInt64("TP", 0);
    ask.AddTag("SHCODE", u"000660");
    // Sending this way also makes the frame expect an answer for 000660, just as a command from
    // the bar would.
    body->send(ask);  // the body's own request goes out through the frame
    ASSERT_EQ(link.sent.size(), 1u);
    Reply(Reply(u"005930"));  // another stock's: stale
    EXPECT_TRUE(body->replies.empty());
    Reply(Reply(u"000660", u"2024011", u"20240329"));  // the one asked; a 7-character ST is no date
    ASSERT_EQ(body->replies.size(), 1u);
    EXPECT_EQ(bar.CurrentCode(), u"000660");
    EXPECT_EQ(bar.CodePicker().GetText(), QStringLiteral("000660"));
    EXPECT_EQ(bar.NamePicker().GetText(), QStringLiteral("삼성전자"));
    // The unreadable ST leaves the start date alone while the valid ED is still applied. It also
    // shows that the two replies dropped earlier, both with ST 20240102, did not touch the bar.
    EXPECT_EQ(bar.StartDate(), before);
    EXPECT_EQ(bar.EndDate(), QDate(2024, 3, 29));
    // The first matching reply uses up the request, so the same code a second time is ignored.
    Reply(Reply(u"000660"));  // answered already
    EXPECT_EQ(body->replies.size(), 1u);

    bar.OnCommand(CTrainingTopBar::kRandomId);
    Reply(Reply(u"035720"));  // a random pick takes any stock
    EXPECT_EQ(body->replies.size(), 2u);
    EXPECT_EQ(bar.CurrentCode(), u"035720");
}

TEST_F(FrameFixture, ToolsAndAverageSwitchesReachTheBody)
{
    CTrainingTopBar& bar = frame->TopBar();
    struct Case {
        int id;
        int tool;    // what the body was given
        int pushed;  // the toggle shown pushed afterwards
    } cases[] = {
        {143, 143, 143}, {144, 144, 144}, {149, 149, 144}, {145, 145, 145}, {141, 141, 141},
    };
    // The cases share one bar and depend on their order: 149 reaches the body as a tool, but the
    // button pushed before it, 144, stays pushed. Moving that row would change its expected
    // button.
    for (const Case& c : cases) {
        bar.OnCommand(c.id);
        EXPECT_EQ(body->tool, c.tool) << c.id;
        for (int id : {141, 143, 144, 145})
            EXPECT_EQ(bar.ToolButton(id).toggleState, id == c.pushed ? 1 : 0) << c.id << " " << id;
    }
    // DaySeries switches the 5 and 20 averages off, so finding them on afterwards is the command's
    // doing.
    auto series = test::DaySeries(40, 20);
    body->series = series.get();
    EXPECT_TRUE(series->showMa5 == false && series->showMa20 == false);
    bar.SetAverage(1, true);  // 5 and 20 start checked; 10 added
    // One command applies the state of all the switches, not just its own: the 5 and 20 averages
    // come on along with the 10.
    bar.OnCommand(CTrainingTopBar::kFirstAverageId + 1);
    EXPECT_TRUE(series->showMa5);
    EXPECT_TRUE(series->showMa10);
    EXPECT_TRUE(series->showMa20);
    EXPECT_FALSE(series->showMa60);
    // The flag alone is not enough: the newest bar must have its 10-day value worked out too.
    EXPECT_GT(series->GetTickAt(0)->ma10, 0);
    // Counts the whole test, so the tool commands above must not have asked for a repaint
    // themselves.
    EXPECT_EQ(body->repaints, 1);
}

TEST_F(FrameFixture, ClosingTellsTheMainViewOnce)
{
    frame->close();
    // The second close finds the frame already closed and must not send the message again.
    frame->close();
    EXPECT_EQ(view->closed, 1);
}

TEST(TrainingFrame, PlacedOnTheDesktop)
{
    // The full size is 1095 by 708. On 1920x1080 it is centred at (412, 186), halves rounded down.
    // A narrower desktop gives its whole width from x 0; one too low gives its height less 50 from
    // y 0, so 600 becomes 550.
    const int w = 1087 + 8, h = 700 + 8;
    struct Case {
        QRect desktop, frame;
    } cases[] = {
        {{0, 0, 1920, 1080}, {(1920 - w) / 2, (1080 - h) / 2, w, h}},
        {{0, 0, 1024, 1080}, {0, (1080 - h) / 2, 1024, h}},
        {{0, 0, 1920, 600}, {(1920 - w) / 2, 0, w, 550}},
        {{0, 0, 800, 600}, {0, 0, 800, 550}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTrainingFrame::FrameRect(c.desktop), c.frame) << c.desktop.width() << "x" << c.desktop.height();
}

TEST(TrainingZones, AccountCells)
{
    TrainingAccountView a;
    a.startMoney = 100000000;
    a.purchaseAmount = 800000;
    struct Case {
        std::int64_t deposit;
        const char* profit;
        QColor color;
    } cases[] = {
        {100123456, "+123,456", kRed},
        {99000000, "-1,000,000", kFrameBlue},
        {100000000, "0", kText},
    };
    // Profit is the deposit less the starting money: 100,123,456 - 100,000,000 gives "+123,456".
    // The purchase amount, the same in each case, plays no part in it. Labels and values alternate
    // in the cells, so the odd indices hold the values.
    for (const Case& c : cases) {
        a.deposit = c.deposit;
        const auto cells = CTrainingJanObj::Cells(&a, 12);
        ASSERT_EQ(cells.size(), 8u);
        EXPECT_EQ(cells[0].text, QStringLiteral("총매입"));
        EXPECT_EQ(cells[1].text, QStringLiteral("800,000"));
        EXPECT_EQ(cells[3].text, QString::fromUtf8(c.profit));
        EXPECT_EQ(cells[3].color, c.color);
        EXPECT_EQ(cells[5].text, ::ov::Commas(c.deposit));
        EXPECT_EQ(cells[7].text, QStringLiteral("12"));
    }
    // Without an account the labels remain but the values go blank, even the day count, although 3
    // is passed in.
    const auto none = CTrainingJanObj::Cells(nullptr, 3);
    EXPECT_EQ(none[6].text, QStringLiteral("매매일수"));
    EXPECT_TRUE(none[7].text.isEmpty());
}

TEST(TrainingZones, DayViewRows)
{
    auto two = test::DaySeries(2, 2);
    EXPECT_TRUE(CTrainingTickViewObj::Rows(two.get(), nullptr, 4).empty());  // two bars: labels' frame only

    auto series = test::DaySeries(30, 20);
    // A reference into the series, so the assignments below change the bar that Rows reads.
    ov::TICK& today = *series->GetTickAt(0);
    // The previous close decides the colours of today's prices: above it red, below it blue, equal
    // to it plain. Setting the close to `prev` covers the equal case.
    const int prev = series->GetTickAt(1)->close;
    today.open = prev + 100;
    today.high = prev + 300;
    today.low = prev - 200;
    today.close = prev;
    today.volume = 1234567;
    TrainingAccountView a;
    a.quantity = 80;
    // Each share gains 1,000. DaySeries closes bar 1 at 10,150, so the average is 9,150, the rate
    // 100,000 / 9,150 = 10.93%, and the profit on 80 shares 80,000.
    a.averagePrice = prev - 1000;
    a.purchaseAmount = 80 * a.averagePrice;
    a.targetPrice = 10500;
    // The label names the step to come, so step 1 of 4 gives "2차".
    a.buyStep = 1;
    a.nextBuyPrice = 9500;
    const auto rows = CTrainingTickViewObj::Rows(series.get(), &a, 4);
    const QString day =
        QString::asprintf("%04d.%02d.%02d", test::DayOf(0) / 10000, test::DayOf(0) / 100 % 100, test::DayOf(0) % 100);
    struct Expect {
        const char* label;
        QString value;
        QColor color;
    } expected[] = {
        {"거래일", day, kText},
        {"시가", ::ov::Commas(prev + 100), kRed},
        {"고가", ::ov::Commas(prev + 300), kRed},
        {"저가", ::ov::Commas(prev - 200), kFrameBlue},
        {"종가", ::ov::Commas(prev), kText},
        {"거래량", QStringLiteral("1,234,567"), kText},
        {"매수가", ::ov::Commas(prev - 1000), kText},
        {"보유수량", QStringLiteral("80"), kText},
        {"수익률", QString::asprintf("%.2f%%", 1000.0 * 100 / (prev - 1000)), kRed},
        {"평가손익", QStringLiteral("80,000"), kRed},
        {"목표가", QStringLiteral("10,500"), kText},
        {"2차 매수가", QStringLiteral("9,500"), kText},
    };
    // Stops the test on a wrong count, since the loop indexes `expected` by the size of `rows`.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].label, QString::fromUtf8(expected[k].label)) << k;
        EXPECT_EQ(rows[k].value, expected[k].value) << k;
        EXPECT_EQ(rows[k].color, expected[k].color) << k;
    }
    // At the last step no next buy; a stop shows its row.
    a.buyStep = 4;
    a.stopPrice = 9000;
    const auto last = CTrainingTickViewObj::Rows(series.get(), &a, 4);
    EXPECT_EQ(last.back().label, QStringLiteral("손절가"));
    EXPECT_EQ(last.back().value, QStringLiteral("9,000"));
    // The size stays the same because the stop row appears as the next-buy row goes.
    EXPECT_EQ(last.size(), rows.size());
}

// A host for the summary grid at its own size.
class SummaryHost : public ovzone::CBaseWnd {
public:
    // The widths put the profit column at x 120 to 240, which the pixel scans below rely on;
    // change them together. The last argument of each column is the packet tag it shows. `zones`
    // holds a plain pointer to the member grid.
    SummaryHost()
    {
        resize(330, 250);
        ResetZone(QRect(0, 0, 330, 250));
        grid.Create(QRect(0, 0, 330, 250), this);
        grid.AddCol(QStringLiteral("거래종목"), 120, "HNAME");
        grid.AddCol(QStringLiteral("거래손익"), 120, "PROFIT");
        grid.AddCol(QStringLiteral("거래일수"), 70, "DAYS");
        zones.push_back(&grid);
    }
    CTrainingSummaryObj grid;
};

// A loss in the summary reads as one without its colour: "-500" in blue in its row and in the
// total, where a gain of the same size reads "500" in red (the loss read "500"): right-aligned,
// the loss reaches further left by the width of its sign.
TEST(TrainingZones, ALossInTheSummaryCarriesItsMinusSign)
{
    std::map<std::int64_t, int> left;
    for (const std::int64_t profit : {500, -500}) {
        Offscreen<SummaryHost> host;
        ov::Packet row(ov::kind::kPlain);
        row.AddTag("HNAME", u"종목");
        row.AddTagInt64("PROFIT", profit);
        row.AddTagInt64("DAYS", 3);
        std::vector<ov::Packet> rows{row};
        host->grid.SetList(&rows);
        const QImage shot = host.Grab();
        const QRect band = host->grid.SummaryRect();
        // Taken at the top left of the profit column, away from the right-aligned digits, so it
        // gives the bare background.
        const QColor bg = shot.pixelColor(121, band.top() + 1);
        auto off = [&](const QColor& c) {
            return std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue());
        };
        // Starts at the right end of the scan, so a value still at 239 means no text was found.
        left[profit] = 239;
        for (int x = 121; x < 239; ++x)
            for (int y = band.top() + 1; y < band.bottom(); ++y) {
                // Any pixel off the band's grey, so that a red and a blue stroke count alike.
                if (off(shot.pixelColor(x, y)) > 40)
                    left[profit] = std::min(left[profit], x);
            }
    }
    EXPECT_LT(left[500], 239) << "no total drawn";
    // Asks for at least 3 pixels, more than a slight difference in the smoothing of the first
    // digit would give.
    EXPECT_LE(left[-500], left[500] - 3) << "the loss lacks its minus sign";
}

TEST(TrainingZones, TheSummaryTotalIsRedOnlyAboveZero)
{
    struct Case {
        std::vector<std::int64_t> profits;
        QColor total;
    } cases[] = {
        {{500, -500}, kFrameBlue},
        {{700, -500}, kRed},
        {{-1}, kFrameBlue},
        {{4000000000LL, 4000000000LL}, kRed},  // past 32 bits
    };
    // A sum of exactly 0, as in 500 - 500, is drawn blue. Two profits of 4,000,000,000 check that
    // neither a row's value nor the sum of 8,000,000,000 is cut to 32 bits.
    for (const Case& c : cases) {
        Offscreen<SummaryHost> host;
        std::vector<ov::Packet> rows;
        std::int64_t sum = 0;
        for (std::int64_t p : c.profits) {
            ov::Packet row(ov::kind::kPlain);
            row.AddTag("HNAME", u"종목");
            row.AddTagInt64("PROFIT", p);
            row.AddTagInt64("DAYS", 3);
            rows.push_back(row);
            sum += p;
        }
        host->grid.SetList(&rows);
        EXPECT_EQ(host->grid.TotalProfit(), sum);
        // Each row has 3 days, so the total is three times the number of rows.
        EXPECT_EQ(host->grid.TotalDays(), 3 * static_cast<std::int64_t>(rows.size()));
        const QImage shot = host.Grab();
        const QRect band = host->grid.SummaryRect();
        // Limits the count to the profit cell of the total band, so colours in the rows above
        // cannot affect it.
        const QRect profitCell(band.left() + 120, band.top(), 120, band.height());
        int red = 0, blue = 0;
        for (int y = profitCell.top(); y <= profitCell.bottom(); ++y)
            for (int x = profitCell.left(); x < profitCell.right(); ++x) {
                // Text is smoothed: a stroke's core is near the colour, not exactly it.
                const QColor px = shot.pixelColor(x, y);
                // A grey pixel passes neither test, as its channels are alike: only a clearly red
                // or blue stroke is counted.
                red += px.red() > 150 && px.green() < 90 && px.blue() < 90;
                blue += px.blue() > 120 && px.red() < 90 && px.green() < 90;
            }
        // Each colour is checked for absence as well as presence, so a total with strokes of both
        // colours fails.
        EXPECT_EQ(red > 0, c.total == kRed) << sum;
        EXPECT_EQ(blue > 0, c.total == kFrameBlue) << sum;
    }
}

}  // namespace
}  // namespace ovui::training
