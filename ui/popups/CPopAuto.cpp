/*
 * Lays out the automatic-trading popup on the strategy popup base and ties it to an AutoTradeForm.
 * The constructor creates the controls, MakeForm supplies the form that holds the values, and
 * Shape gives the base the texts that go round the fields by id. A click on the credit box goes
 * through OnCommand to the form, and PushExtra then copies the form's credit state and confirm
 * button look back to the controls.
 */
#include "ui/popups/CPopAuto.h"

#include <QPainter>

#include "common/packet/PacketTags.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/QtColor.h"
#include "platform/fonts/FontSubstitutes.h"

namespace ovui {
namespace {

using AutoIds = AutoTradeForm;
constexpr std::uint32_t kAutoInk = 0x884B2D;

}  // namespace

CPopAuto::CPopAuto(StrategyContext ctx)
{
    context = std::move(ctx);
    // Called during construction, Shape() resolves to this class's own version. Fields placed from
    // w keep their distance to the right edge: with 510, w - 110 and w - 30 give 400 and 480.
    const int w = Shape().width;
    credit_ = new ov::COVCheckbox(QStringLiteral("신용"), this, handle(), AutoIds::kCredit);
    credit_->setGeometry(417, 39, 80, 20);
    credit_->font = ovp::FaceFont(QStringLiteral("굴림"), 9);
    AddEdit(AutoIds::kQty, 117, 79, 200, kAutoInk, 132);
    AddButton(AutoIds::kPicker, QStringLiteral("주"), QRect(223, 79, 20, 20), 0xEDEDED, 0x777777, 0x323232, false);
    AddEdit(AutoIds::kAmount, w - 110, 79, w - 30);
    AddEdit(AutoIds::kHigh, 117, 119, 200, kAutoInk, 133);
    AddEdit(AutoIds::kLow, 236, 119, 319, kAutoInk, 134);
    AddEdit(AutoIds::kRange, w - 91, 119, w - 54, kAutoInk, 146);
    AddEdit(AutoIds::kSplits, 151, 159, 189, kAutoInk, 135);
    AddEdit(AutoIds::kSplitSec, 275, 159, 313, kAutoInk, 136);
    AddEdit(AutoIds::kPerSplit, w - 71, 159, w - 34);
    AddEdit(AutoIds::kTarget, 117, 199, 222, 0xCF0000, 137);
    AddHoldList(117, 239, 242);
    AddEdit(AutoIds::kHold, 245, 239, 322, 0x000000, 144)->disabledBackColor = Qt::white;
    AddEdit(AutoIds::kStop, 117, 279, 222, 0x000000, 138);
    AddEdit(AutoIds::kFirstSell, 187, 319, 222, kAutoInk, 139);
    AddEdit(AutoIds::kFirstQty, w - 71, 319, w - 34);
    AddEdit(AutoIds::kSellSplits, 149, 359, 184, kAutoInk, 140);
    AddEdit(AutoIds::kSellSec, 271, 359, 306, kAutoInk, 141);
    AddButtonRow(65, 424, 124, 0x8544F4, QStringLiteral("자동매수"));
}

std::unique_ptr<StrategyForm> CPopAuto::MakeForm(ov::Packet& p)
{
    // Auto() casts form_ to AutoTradeForm unchecked, so this must go on returning that type.
    return std::make_unique<AutoTradeForm>(p, context);
}

const StrategyPopup::Layout& CPopAuto::Shape() const
{
    // Built on the first call and shared by later ones, so the reference returned stays valid.
    static const Layout shape{
        u"자동매매설정",
        510,
        470,
        78,
        {u"종목명", u"수량", u"매수범위", u"분할매수", u"목표가", u"보유선", u"손절가", u"1차 매도수량", u"분할매도"},
        u"상기와 같이 자동매매를 설정합니다.",
        {{AutoIds::kAmount, u"예상매수금액", nullptr},
         {AutoIds::kLow, u"~", nullptr},
         {AutoIds::kRange, nullptr, u"%"},
         {AutoIds::kSplits, u"횟수 ", nullptr},
         {AutoIds::kSplitSec, u"회 / 간격 ", u"초"},
         {AutoIds::kPerSplit, u"1회 약 ", u"주"},
         {AutoIds::kTarget, nullptr, u"%"},
         {AutoIds::kStop, nullptr, u"%"},
         {AutoIds::kFirstSell, u"보유수량의 ", u"%"},
         {AutoIds::kFirstQty, u"약 ", u"주"},
         {AutoIds::kSellSplits, u"횟수 ", nullptr},
         {AutoIds::kSellSec, u"회 / 간격 ", u"초"}},
        AutoIds::kOk,
        AutoIds::kCancel,
        AutoIds::kDelete,
    };
    return shape;
}

bool CPopAuto::OnCommand(int id)
{
    if (id == AutoIds::kPicker) {
        RunQuantityPicker(AutoIds::kPicker);
        return true;
    }
    if (id == AutoIds::kCredit) {
        // The form takes the tick first and PushExtra then sets the box from the form, so the box
        // ends up showing what the form holds.
        Auto().SetCredit(credit_->GetCheck());
        PushExtra();
        return true;
    }
    return false;
}

void CPopAuto::PushExtra()
{
    const AutoTradeForm& f = Auto();
    credit_->setVisible(f.CreditShown());
    credit_->SetCheck(f.Credit());
    ov::CRoundButton* ok = Button(AutoIds::kOk);
    ok->SetText(QString::fromStdU16String(f.OkLabel()));
    ok->backColor = ov::ToQColor(f.OkBack());
    ok->borderColor = ov::ToQColor(f.OkBorder());
    ok->update();
}

void CPopAuto::PaintValues(QPainter& p, const QRect& grid)
{
    StrategyPopup::PaintValues(p, grid);
    // The base paints first, so this text lies over its values. A missing packet or tag shows
    // nothing; the value must be exactly 100.
    if (packet && packet->GetTagInt64(ov::tag::ET_SJKRATE, 0) == 100) {
        p.setFont(titleFont);
        p.setPen(ov::ToQColor(0xCF0000));
        p.drawText(QRect(grid.left() + 97 + 10 + 200, grid.top(), 100, 40), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("신용불가"));
    }
}

}  // namespace ovui
