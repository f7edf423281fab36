// The training frame as the user sees it: the caption and top bar over a body that holds every
// zone of this library where the training window places them, after a few days played (account,
// day view, summary, chart with the day marker and the ladder's lines). With OV_SCREENSHOT_DIR
// set, the shots are saved there to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>

#include "common/ui/CMyTitleBar.h"
#include "platform/testing/OffscreenWindow.h"
#include "stand-ins/OVZone/CButtonObj.h"
#include "ui/training/CTrainingFrame.h"
#include "ui/training/CTrainingJanObj.h"
#include "ui/training/CTrainingSummaryObj.h"
#include "ui/training/CTrainingTickViewObj.h"
#include "ui/training/CTrainingTopBar.h"
#include "ui/training/tests/TrainingTestSeries.h"

namespace ovui::training {
namespace {

using ovp::test::Offscreen;

// The environment decides whether anything is saved: without OV_SCREENSHOT_DIR the call does
// nothing, so an ordinary run leaves no files. The result of save is not looked at, so the checks
// on the image don't depend on the disk.
void SaveScreenShot(const QImage& image, const char* name)
{
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

class NullLink : public TrainingHost {
public:
    void SendToRelay(const ov::Packet&) override {}
    ovp::Hwnd MainView() const override { return {}; }
    ov::picker::StockList SortedStocks() const override { return {}; }
    ov::picker::StockList RecentStocks() const override { return {}; }
};

// The zones laid out as the training window lays them out in its logical area.
class ZonesBody : public ovzone::CBaseWnd, public TrainingBody {
public:
    explicit ZonesBody(QWidget* parent) : CBaseWnd(parent), series_(test::DaySeries(120, 60, 71000))
    {
        resize(1087, 700 - ov::CMyTitleBar::kHeight - CTrainingTopBar::kHeight);
        // rect() gives the new size only after the resize above, so the two lines have to stay in
        // this order.
        ResetZone(rect());
        const QRect a = Area();
        // QRect::right() and bottom() name the last pixel inside, so R and B are moved one past
        // it. The corners below take the 1 off again: in an area 1087 wide from 0, R is 1087 and
        // the candle chart covers x 0 to 874, which is 875 pixels.
        const int L = a.left(), T = a.top(), R = a.right() + 1, B = a.bottom() + 1, h = 16;
        candle.Create(QRect(QPoint(L, T), QPoint(R - 212 - 1, T + 360 - 1)), this);
        // The volume chart starts where the candle chart ends and stops h pixels short of T + 450,
        // so it covers T + 360 to T + 433 and leaves a 16-pixel strip above the summary.
        volume.Create(QRect(QPoint(L, T + 360), QPoint(R - 212 - 1, T + 450 - h - 1)), this);
        volume.timeAxisHeight = 20;
        for (COVBaseChartObj* z : {static_cast<COVBaseChartObj*>(&candle), static_cast<COVBaseChartObj*>(&volume)})
            z->SetSeries(series_.get());
        tickView.Create(QRect(QPoint(R - 212, T), QPoint(R - 1, T + 390 - 1)), this);
        tickView.series = series_.get();
        // The account is passed by address here and to jan below, so the test can fill it after
        // the zones are built and both zones point at the same figures.
        tickView.account = &account;
        struct Button {
            int id, x, y, w;
            const char16_t* text;
        } buttons[] = {{101, R - 212, T + 390, 70, u"종가매수"},
                       {102, R - 142, T + 390, 70, u"▶PASS"},
                       {103, R - 72, T + 390, 70, u"종가청산"},
                       {105, R - 212, T + 420, 140, u"자동실행▶"},
                       {104, R - 72, T + 420, 70, u"전략설정"}};
        // The loop is bounded by the local table while buttons_ has a fixed size of 5, so a sixth
        // row in the table needs a larger buttons_ too.
        for (std::size_t k = 0; k < std::size(buttons); ++k) {
            const Button& b = buttons[k];
            buttons_[k].Create(QRect(b.x, b.y, b.w, 30), this, b.id, QString::fromUtf16(b.text));
            buttons_[k].colors[0] = b.id == 101 ? QColor(233, 74, 40) : QColor(75, 75, 75);
            buttons_[k].colors[1] = Qt::white;
            buttons_[k].colors[2] = b.id == 101 ? QColor(223, 74, 40) : QColor(47, 47, 47);
        }
        summary.Create(QRect(QPoint(L, T + 450), QPoint(L + 330 - 1, B - 1)), this);
        // The last argument names the packet tag of the column. The rows the test builds must
        // carry the same HNAME, PROFIT and DAYS tags.
        summary.AddCol(QStringLiteral("거래종목"), 120, "HNAME");
        summary.AddCol(QStringLiteral("거래손익"), 120, "PROFIT");
        summary.AddCol(QStringLiteral("거래일수"), 70, "DAYS");
        jan.Create(QRect(QPoint(L + 330, T + 450), QPoint(R - 1, T + 480 - 1)), this);
        jan.account = &account;
        zones = {&candle, &volume, &tickView, &summary, &jan};
        for (auto& b : buttons_)
            zones.push_back(&b);
    }
    QWidget* Widget() override { return this; }
    // Replies, logs, tools and the relay sender are dropped and the body is never busy, so its
    // data comes only from the constructor and from what the test sets.
    void OnDayListReply(std::u16string_view) override {}
    bool IsBusy() const override { return false; }
    void AddLog(int, int, const QString&, const QColor&) override {}
    ov::CChartSeries* Series() override { return series_.get(); }
    void SetTool(int) override {}
    void Repaint() override { InvalidateAll(); }
    void SetRelaySender(std::function<void(const ov::Packet&)>) override {}

    COVChartCandleObj candle;
    COVChartVolumeObj volume;
    CTrainingTickViewObj tickView;
    CTrainingSummaryObj summary;
    CTrainingJanObj jan;
    TrainingAccountView account;
    // SetList gets a pointer to this vector, so it is kept in the body beside the summary and not
    // in a passing local.
    std::vector<ov::Packet> summaryRows;

protected:
    void OnDraw(QPainter& dc, const QRect& rect) override
    {
        const QRect a = Area();
        // The strip is filled before the base class draws; filled afterwards it would cover what
        // the base had painted there. It takes the 212 pixels at the right, from 390 to 449 below
        // the top, where the two rows of 30-pixel buttons stand.
        dc.fillRect(QRect(QPoint(a.right() + 1 - 212, a.top() + 390), QPoint(a.right(), a.top() + 449)),
                    QColor(100, 100, 100));
        CBaseWnd::OnDraw(dc, rect);
    }

private:
    std::unique_ptr<ov::CChartSeries> series_;
    ovzone::CButtonObj buttons_[5];
};

TEST(TrainingScreens, TheFrameAfterAFewDaysPlayed)
{
    NullLink link;
    ZonesBody* body = nullptr;
    // The raw pointer is taken before ownership goes to the frame with the returned unique_ptr.
    // The test may use body only while frame lives.
    Offscreen<CTrainingFrame> frame(link, [&](QWidget* parent) {
        auto b = std::make_unique<ZonesBody>(parent);
        body = b.get();
        return b;
    });
    frame->resize(CTrainingFrame::kClientWidth + 2 * CTrainingFrame::kBorder,
                  CTrainingFrame::kClientHeight + 2 * CTrainingFrame::kBorder);
    ov::Packet reply(ov::kind::kTraining);
    reply.AddTag("SHCODE", u"005930");
    reply.AddTag("HNAME", u"삼성전자");
    reply.AddTag("ST", u"20231215");
    reply.AddTag("ED", u"20240329");
    frame->TopBar().SetFromReply(reply);

    ov::CChartSeries& s = *body->Series();
    // The ladder's prices are offsets from this close, so they stay near the chart's own prices if
    // the test series changes. The offsets +800, +2600 and -2200 come back in the lines below,
    // which keeps the account and the chart in agreement.
    const int close = s.GetTickAt(0)->close;
    body->account = {100000000, 99200000, 1600000, 22, close + 800, close + 2600, 2, close - 2200, 0};
    body->jan.days = 3;
    ov::Packet row(ov::kind::kPlain);
    row.AddTag("HNAME", u"SK하이닉스");
    row.AddTagInt64("PROFIT", 412000);
    row.AddTagInt64("DAYS", 9);
    body->summaryRows.push_back(row);
    // push_back stored a copy, so the same packet can be changed for the second row without
    // touching the first. One row gains and the other loses, which puts both signs in the shot.
    row.SetTag("HNAME", u"카카오");
    row.SetTagInt64("PROFIT", -380000);
    row.SetTagInt64("DAYS", 14);
    body->summaryRows.push_back(row);
    body->summary.SetList(&body->summaryRows);
    const auto line = [](char16_t type, int price, int date1 = 0) {
        ChartLine l;
        l.type = type;
        l.price1 = price;
        l.date1 = date1;
        return l;
    };
    body->candle.ReplaceStrategyLines({line(u'v', 0, test::DayOf(2)), line(u'b', close + 800, 1),
                                       line(u'b', close - 2200, 3), line(u't', close + 2600),
                                       line(u'c', close - 5000)});
    body->candle.chartLines.front().date1 = test::DayOf(2);

    const QImage shot = frame.Grab();
    SaveScreenShot(shot, "training_frame");
    const int top = CTrainingFrame::kBorder + ov::CMyTitleBar::kHeight;
    EXPECT_EQ(shot.pixelColor(CTrainingFrame::kBorder + 578, top + 24), QColor(238, 227, 197));  // the top bar
    // The button strip and the day marker's colour somewhere over the chart.
    const QPoint bodyAt = body->mapTo(frame.get(), QPoint(0, 0));
    // The buttons end two pixels before the right edge: the last starts at R - 72 and is 70 wide.
    // x = 1086 lies in that gap and y = 447 is inside the strip, so the grey background shows
    // there and not a button.
    EXPECT_EQ(shot.pixelColor(bodyAt + QPoint(1087 - 1, 449 - 2)), QColor(100, 100, 100));
    // The marker's column depends on the series, so the whole candle area, 1087 - 212 = 875 by
    // 360, is searched instead of one point. The comparison is exact: pixels blended with another
    // colour don't count, and one pure pixel is enough.
    int marker = 0;
    for (int y = bodyAt.y(); y < bodyAt.y() + 360; ++y)
        for (int x = bodyAt.x(); x < bodyAt.x() + 875; ++x)
            marker += shot.pixelColor(x, y) == QColor(206, 32, 183);
    EXPECT_GT(marker, 0);
}

}  // namespace
}  // namespace ovui::training
