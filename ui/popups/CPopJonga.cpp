/*
 * Lays out the close-price trading settings on top of StrategyPopup, which gets its labels, notes
 * and button ids from Shape and its form object from MakeForm. The two date pickers are this
 * class's own, so PullExtra and PushExtra carry them to and from the form as yyyymmdd numbers. The
 * context has to be stored before the pickers are made, since they start from its server date.
 */
#include "ui/popups/CPopJonga.h"

#include <QPainter>

#include "common/ui/COVDateTimeCtrl.h"
#include "common/ui/COVEdit.h"
#include "common/ui/QtColor.h"
#include "platform/clock/Clock.h"
#include "platform/fonts/FontSubstitutes.h"

namespace ovui {
namespace {

using CloseIds = ClosingTradeForm;
constexpr std::uint32_t kCloseInk = 0x884B2D;

// Splits the number by its decimal places: 20240315 gives 2024, then 202403 % 100 = 3, then 15. A
// 0 gives an invalid date, which the callers test for with isValid.
QDate ToDate(int yyyymmdd)
{
    return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

int FromDate(const QDate& d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

}  // namespace

CPopJonga::CPopJonga(StrategyContext ctx)
{
    context = std::move(ctx);
    const int w = Shape().width;
    AddEdit(CloseIds::kQty, 117, 79, 200, kCloseInk, 132);
    AddButton(CloseIds::kPicker, QStringLiteral("주"), QRect(223, 79, 20, 20), 0xEDEDED, 0x777777, 0x323232, false);
    // The fields on the right are placed from the width in Shape: with 510 this one runs from 400
    // to 480.
    ov::COVEdit* amount = AddEdit(CloseIds::kAmount, w - 110, 79, w - 30, 0x737373);
    amount->SetColors(ov::ToQColor(0xF4F4F4), ov::ToQColor(0x737373));
    amount->setReadOnly(true);
    const auto picker = [&](int left, int right) {
        auto* d = new ov::COVDateTimeCtrl(this);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        d->setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
        d->setGeometry(left, 119, right - left, 20);
        // Until the form's dates are pushed: the server's date, else Korea's (never the machine's).
        const QDate server = ToDate(context.serverDate);
        d->setDate(server.isValid() ? server : ToDate(ovp::KoreaDate()));
        return d;
    };
    start_ = picker(117, 243);
    end_ = picker(264, 390);
    AddEdit(CloseIds::kTarget, 117, 199, 222, 0xCF0000, 137);
    AddHoldList(117, 239, 242);
    AddEdit(CloseIds::kHold, 245, 239, 325, 0x000000, 142)->disabledBackColor = Qt::white;
    AddEdit(CloseIds::kStop, 117, 279, 222, 0x0000B8, 138);
    AddEdit(CloseIds::kFirstSell, 187, 319, 222, kCloseInk, 139);
    AddEdit(CloseIds::kFirstQty, w - 71, 319, w - 34);
    AddEdit(CloseIds::kSellSplits, 149, 359, 184, kCloseInk, 140);
    AddEdit(CloseIds::kSellSec, 271, 359, 306, kCloseInk, 141);
    AddButtonRow(65, 424, 124, 0xCA3BCB, QStringLiteral("종가매수"));
}

// Closing() casts form_ to ClosingTradeForm without a check, so this has to go on returning that
// type.
std::unique_ptr<StrategyForm> CPopJonga::MakeForm(ov::Packet& p)
{
    return std::make_unique<ClosingTradeForm>(p, context);
}

// The labels follow the rows from top to bottom, 40 pixels apart, and have to match the tops used
// in the constructor: 수량 at 79, 매수기간 at 119, down to 분할매도 at 359. Each note ties a control id to
// the text before and after it, with nullptr for a side that has none.
const StrategyPopup::Layout& CPopJonga::Shape() const
{
    static const Layout shape{
        u"종가매매설정",
        510,
        470,
        78,
        {u"종목명", u"수량", u"매수기간", u"가격", u"목표가", u"보유선", u"손절가", u"1차 매도수량", u"분할매도"},
        u"상기와 같이 종가매매를 설정합니다.",
        {{CloseIds::kAmount, u"예상매수금액", nullptr},
         {CloseIds::kTarget, nullptr, u"%"},
         {CloseIds::kStop, nullptr, u"%"},
         {CloseIds::kFirstSell, u"보유수량의 ", u"%"},
         {CloseIds::kFirstQty, u"약 ", u"주"},
         {CloseIds::kSellSplits, u"횟수 ", nullptr},
         {CloseIds::kSellSec, u"회 / 간격 ", u"초"}},
        CloseIds::kOk,
        CloseIds::kCancel,
        CloseIds::kDelete,
    };
    return shape;
}

bool CPopJonga::OnCommand(int id)
{
    if (id != CloseIds::kPicker)
        return false;
    RunQuantityPicker(CloseIds::kPicker);
    return true;
}

void CPopJonga::PullExtra()
{
    Closing().SetDates(FromDate(start_->date()), FromDate(end_->date()));
}

// Each date is checked by itself: one that is not a real day, such as 0, leaves its picker as it
// is.
void CPopJonga::PushExtra()
{
    const QDate start = ToDate(Closing().StartDate());
    const QDate end = ToDate(Closing().EndDate());
    if (start.isValid())
        start_->setDate(start);
    if (end.isValid())
        end_->setDate(end);
}

void CPopJonga::PaintValues(QPainter& p, const QRect& grid)
{
    StrategyPopup::PaintValues(p, grid);
    p.setFont(ovp::FaceFont(QStringLiteral("굴림"), 9));
    p.setPen(ov::ToQColor(0x323232));
    // Centres the sign in the gap between the pickers: the first ends at pixel 242 and the second
    // starts at 264, which leaves 21 pixels from 243.
    p.drawText(QRect(start_->geometry().right() + 1, 119, end_->x() - start_->geometry().right() - 1, 20),
               Qt::AlignCenter, QStringLiteral("~"));
    p.setPen(ov::ToQColor(0x808080));
    // The price row has no control to fill in, only this fixed text.
    p.drawText(QRect(117, 159, 250, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("종가 - 마감가격"));
}

}  // namespace ovui
