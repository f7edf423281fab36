// The training window's zones: where each goes in the logical area (laid out once, the scroll bar
// and the slider moved on every size), and the buttons' states. GUI thread.
#include <QScrollBar>
#include <QSlider>
#include <QStyle>

#include "common/packet/PacketTags.h"
#include "ui/training/CTrainingWnd.h"

namespace ovui::training {

void CTrainingWnd::Layout()
{
    if (laidOut_)
        return;
    // Set first because OnSize, called near the end, returns at once while this is false.
    laidOut_ = true;
    ResetZone(rect());
    const QRect a = Area();
    // R and B lie one past the last pixel, since QRect's right() and bottom() are inclusive. box
    // takes such edges and subtracts the one again: box(0, 0, 10, 30) is 10 wide and 30 high.
    const int L = a.left(), T = a.top(), R = a.right() + 1, B = a.bottom() + 1;
    const int h = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int w = candle_.axisWidth;
    const auto box = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    candle_.Create(box(L, T, R - 212, T + 360), this);
    volume_.Create(box(L, T + 360, R - 212, T + 450 - h), this);
    scrollRect_ = box(L, T + 450 - h, R - 212 - w, T + 450);
    // The slider takes the corner below the charts' axis column, w wide, and the scroll bar the
    // rest of that strip.
    sliderRect_ = box(R - 212 - w, T + 450 - h, R - 212, T + 450);
    tickView_.Create(box(R - 212, T, R, T + 390), this);
    struct ButtonPlace {
        int id, left, top, right;
        const char16_t* caption;
    } places[] = {{kCloseBuy, R - 212, T + 390, R - 142, u"종가매수"},
                  {kPass, R - 142, T + 390, R - 72, u"▶PASS"},
                  {kCloseSell, R - 72, T + 390, R - 2, u"종가청산"},
                  {kAutoRun, R - 212, T + 420, R - 72, u"자동실행▶"},
                  {kStrategy, R - 72, T + 420, R - 2, u"전략설정"}};
    // buttons_ is filled in the order of places, so it needs at least as many elements. Later
    // access goes by id through Button, not by position.
    for (std::size_t k = 0; k < std::size(places); ++k) {
        const ButtonPlace& p = places[k];
        ovzone::CButtonObj& b = buttons_[k];
        b.Create(box(p.left, p.top, p.right, p.top + 30), this, p.id, QString::fromUtf16(p.caption));
        const bool red = p.id == kCloseBuy;
        b.colors[0] = red ? QColor(233, 74, 40) : QColor(75, 75, 75);
        b.colors[1] = Qt::white;
        b.colors[2] = red ? QColor(223, 74, 40) : QColor(47, 47, 47);
    }
    summary_.Create(box(L, T + 450, L + 330, B), this);
    summary_.AddCol(QStringLiteral("거래종목"), 120, ov::tag::HNAME);
    summary_.AddCol(QStringLiteral("거래손익"), 120, ov::tag::PROFIT);
    summary_.AddCol(QStringLiteral("거래일수"), 70, ov::tag::DAYS);
    summary_.SetList(&summaryRows_);
    jan_.Create(box(L + 330, T + 450, R, T + 480), this);
    log_.Create(box(L + 330, T + 480, R, B), this);
    log_.AddCol(QStringLiteral("-"), 3, "MARGIN");
    log_.AddCol(QStringLiteral("날짜"), 90, ov::tag::YMD);
    log_.AddCol(QStringLiteral("시간"), 90, ov::tag::HMS);
    // The three columns before it take 183, so a width of 200 less than the zone leaves 17 free at
    // the right.
    log_.AddCol(QStringLiteral("로그"), log_.GetZone().width() - 200, ov::tag::LOG);
    log_.SetList(&logRows_);
    // The casts give both charts one pointer type, which the braced list needs.
    for (COVBaseChartObj* z : {static_cast<COVBaseChartObj*>(&candle_), static_cast<COVBaseChartObj*>(&volume_)}) {
        z->SetSeries(&series_);
        z->axisColor = QColor(255, 248, 222);
    }
    volume_.timeAxisHeight = 20;
    tickView_.series = &series_;
    tickView_.account = &accountView_;
    tickView_.limit = limit_;
    jan_.account = &accountView_;
    zones = {&candle_, &volume_, &tickView_, &summary_, &jan_, &log_};
    for (auto& b : buttons_)
        zones.push_back(&b);
    {
        // rules_ is changed under mutex_. accountView_ is reset outside it and in place, so the
        // pointers handed to tickView_ and jan_ stay good.
        std::scoped_lock hold(mutex_);
        rules_.ZeroAccount();
    }
    accountView_ = {};
    tipRect_ = {};
    // Places the scroll bar and the slider before they are shown, so they do not appear at an
    // earlier position first.
    OnSize(width(), height());
    scroll_->show();
    slider_->show();
    InvalidateAll();
}

// The two bars are real widgets and need device coordinates, so their fixed logical rectangles are
// converted again at each size. An empty size is skipped and leaves them where they were.
void CTrainingWnd::OnSize(int cx, int cy)
{
    if (!laidOut_ || cx <= 0 || cy <= 0)
        return;
    scroll_->setGeometry(LPtoDP(scrollRect_));
    slider_->setGeometry(LPtoDP(sliderRect_));
}

// An id that no button carries gives the first button instead of failing, so a mistyped id would
// quietly change 종가매수.
ovzone::CButtonObj& CTrainingWnd::Button(int id)
{
    for (auto& b : buttons_)
        if (b.Id() == id)
            return b;
    return buttons_[0];
}

void CTrainingWnd::EnableCloseBuy(bool on)
{
    ovzone::CButtonObj& b = Button(kCloseBuy);
    b.enabled = on;
    b.colors[1] = on ? QColor(Qt::white) : QColor(128, 128, 128);
    // Assigning the fields draws nothing by itself; this asks for the button to be redrawn.
    b.InvalidateObj();
}

void CTrainingWnd::SetAutoRunCaption()
{
    Button(kAutoRun).SetText(autoRun_ ? QStringLiteral("자동중지 ■") : QStringLiteral("자동실행 ▶"));
}

}  // namespace ovui::training
