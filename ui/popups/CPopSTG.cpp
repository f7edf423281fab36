/*
 * Lays out the sell-strategy popup for a holding and connects its edits to a HoldingStrategyForm.
 * The constructor places the edits on the rows that Shape() labels, and MakeForm creates the form
 * on the caller's packet. Keys in the percentage edits pass through eventFilter, which pulls the
 * typed text into the form, lets the form work on it and pushes the result back to the edits.
 */
#include "ui/popups/CPopSTG.h"

#include <QKeyEvent>
#include <QPainter>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/ui/COVEdit.h"
#include "common/ui/QtColor.h"

namespace ovui {
namespace {

using StgIds = HoldingStrategyForm;
constexpr std::uint32_t kStgInk = 0x884B2D;

}  // namespace

CPopSTG::CPopSTG(StrategyContext ctx)
{
    context = std::move(ctx);
    // Inside the constructor the call resolves to this class's Shape(), which needs no members.
    // Its width of 510 puts the right-hand edits at x 439 to 476.
    const int w = Shape().width;
    // Rows are 40 pixels apart, from 116 for the target to 276 for split selling, and must stay in
    // step with the order of the labels in Shape().
    AddEdit(StgIds::kTargetPrice, 117, 116, 200, kStgInk, 112);
    AddEdit(StgIds::kTargetPct, 223, 116, 283, 0xCF0000)->SetColors(ov::ToQColor(0xF4F4F4), ov::ToQColor(0xCF0000));
    AddHoldList(117, 156, 242);
    AddEdit(StgIds::kHold, 245, 156, 305, 0x000000, 120)->disabledBackColor = Qt::white;
    AddEdit(StgIds::kStopPrice, 117, 196, 222, 0x000000, 113);
    AddEdit(StgIds::kStopPct, 245, 196, 305, 0x0000B8)->SetColors(ov::ToQColor(0xF4F4F4), ov::ToQColor(0x0000B8));
    AddEdit(StgIds::kWeight, 187, 236, 222, kStgInk, 114);
    AddEdit(StgIds::kFirstQty, w - 71, 236, w - 34, 0x737373);
    AddEdit(StgIds::kSellSplits, 149, 276, 184, kStgInk, 115);
    AddEdit(StgIds::kSellSec, 271, 276, 306, kStgInk, 116);
    AddEdit(StgIds::kPerSplit, w - 71, 276, w - 34, 0x737373);
    AddButtonRow(71, 341, 124, 0xF11554, QStringLiteral("확인"));
}

std::unique_ptr<StrategyForm> CPopSTG::MakeForm(ov::Packet& p)
{
    return std::make_unique<HoldingStrategyForm>(p, context);
}

const StrategyPopup::Layout& CPopSTG::Shape() const
{
    // Built on the first call and shared from then on, so the returned reference stays valid.
    static const Layout shape{
        u"매매전략설정",
        510,
        400,
        87,
        {u"종목명", u"매입단가", u"목표가", u"보유선", u"손절가", u"1차 매도수량", u"분할매도"},
        u"상기와 같이 매매전략을 설정합니다.",
        {{StgIds::kTargetPct, nullptr, u"%"},
         {StgIds::kStopPct, nullptr, u"%"},
         {StgIds::kWeight, u"보유수량의 ", u"%"},
         {StgIds::kFirstQty, u"약 ", u"주"},
         {StgIds::kSellSplits, u"횟수 ", nullptr},
         {StgIds::kSellSec, u"회 / 간격 ", u"초"}},
        StgIds::kOk,
        StgIds::kCancel,
        StgIds::kDelete,
    };
    return shape;
}

QString CPopSTG::Note() const
{
    // form_ is tested first because Holding() dereferences it.
    if (form_ && Holding().HoldLineActive())
        return QStringLiteral("보유선 대응중. 보유가만 수정이 가능 합니다.");
    return StrategyPopup::Note();
}

void CPopSTG::PaintValues(QPainter& p, const QRect& grid)
{
    StrategyPopup::PaintValues(p, grid);
    if (!packet)
        return;
    p.setFont(titleFont);
    p.setPen(ov::ToQColor(0x323232));
    // The second row, 40 pixels below the grid's top, is the purchase price: painted text, not an
    // edit. Its fallback value is 0.
    p.drawText(QRect(grid.left() + 97 + 10, grid.top() + 40, 300, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdU16String(ov::FormatNumberWithCommas(packet->GetTagInt64(ov::tag::BPRC, 0), false)));
}

bool CPopSTG::eventFilter(QObject* watched, QEvent* event)
{
    // Enter or Tab in a percentage edit puts its price in step; Enter goes no further.
    const int id = EditId(watched);
    if (id && form_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((id == StgIds::kTargetPct || id == StgIds::kStopPct) &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)) {
            // Pull comes first so the form works on what was just typed; Push then shows the
            // form's values, even when the entry is refused.
            Pull();
            const FormOutcome refused = Holding().EnterOrTab(id);
            Push();
            // A refusal keeps the focus where the letters are: the key goes no further.
            if (!refused.message.empty()) {
                Answer(refused);
                return true;
            }
            // Tab goes on to the base after the update, while Enter is consumed here.
            if (key != Qt::Key_Tab)
                return true;
        }
    }
    return StrategyPopup::eventFilter(watched, event);
}

}  // namespace ovui
