/*
 * Shows an order packet in a confirmation box and turns the two buttons into a result the caller
 * reads. LookOf holds what differs between the three kinds in texts, colours, button ids and table
 * height, and the constructor, the painting and the command handling all look it up by kind_. The
 * packet arrives through ApplyPacket, which can still recolour and rename the confirm button.
 * paintEvent then has OrderConfirmValues turn the tags into cell texts. Nothing here writes to the
 * packet.
 */
#include "ui/trading/CPopOrderConfirm.h"

#include <QPainter>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "platform/text/QtText.h"
#include "ui/trading/BuyOrder.h"

namespace ovui {
namespace {

struct Look {
    const char* caption;
    const char* confirmText;
    // The button that drops the order's confirmation: "취소" beside a sell; beside an order's
    // modification or cancellation "취소" reads as cancelling the order (and beside "취소확인",
    // which one cancels?): there it closes the box, and says so.
    const char* dismissText;
    QColor confirmFace;
    // The two ids change places between kinds: 101 confirms a sell but dismisses a modification or
    // a cancellation, and 102 the reverse. Compare with ConfirmId() and CancelId(), never with a
    // bare number.
    int confirmId, cancelId;
    const char* sentence;
    int tableBottom;  // how far the table ends above the body's bottom
    // In row order. labels[0] stands beside the name and code, and labels[r] beside values[r - 1]
    // of OrderConfirmValues, so the two lists have to be changed together.
    const char* labels[5];
};

// The looks are function-local statics, built on the first call and kept until the program ends,
// so a returned reference can be held freely.
const Look& LookOf(OrderConfirmKind kind)
{
    static const Look sell{"매도주문확인",
                           "매도",
                           "취소",
                           QColor(53, 99, 217),
                           101,
                           102,
                           "상기와 같이 매도 주문을 설정합니다.",
                           93,
                           {"종목명", "유형", "수량", "가격", "주문금액"}};
    static const Look modify{"주문정정확인",
                             "정정확인",
                             "닫기",
                             QColor(75, 178, 71),
                             102,
                             101,
                             "상기와 같이 주문을 정정합니다.",
                             97,
                             {"종목명", "유형", "주문번호", "수량", "가격"}};
    static const Look cancel{"주문취소확인",
                             "취소확인",
                             "닫기",
                             QColor(197, 161, 72),
                             102,
                             101,
                             "상기와 같이 주문을 취소합니다.",
                             97,
                             {"종목명", "유형", "주문번호", "수량", "가격"}};
    return kind == OrderConfirmKind::Sell ? sell : kind == OrderConfirmKind::Modify ? modify : cancel;
}

// The default "000" makes a packet without the tag count as an ordinary sell.
bool CreditSell(const ov::Packet& p)
{
    return p.GetTag(ov::tag::SINCODE, u"000") != u"000";
}

}  // namespace

// Builds the texts from the packet alone, without the window. A number tag that is absent counts
// as 0.
std::array<std::u16string, 4> OrderConfirmValues(OrderConfirmKind kind, const ov::Packet& o)
{
    auto commas = [&](const char* tag) { return ov::FormatNumberWithCommas(o.GetTagInt64(tag, 0), true); };
    const bool market = o.GetTag(ov::tag::HOCODE) == u"03";
    switch (kind) {
    case OrderConfirmKind::Sell: {
        // A limit sell of 10 at PRC 70000 gives 700000. With HOCODE "03" and HOPRC 69900 the same
        // quantity gives 699000, shown with "약" in front because the final price is not known, and
        // "-" stands in the price cell.
        const std::int64_t qty = o.GetTagInt64(ov::tag::QTY, 0);
        // A price type without a price counts as 0; a market sell is estimated at the best bid.
        const std::int64_t amount = qty * o.GetTagInt64(market ? ov::tag::HOPRC : ov::tag::PRC, 0);
        return {PriceTypeName(o.GetTag(ov::tag::HOCODE)), commas(ov::tag::QTY), market ? u"-" : commas(ov::tag::PRC),
                (market ? u"약 " : u"") + ov::FormatNumberWithCommas(amount, true)};
    }
    case OrderConfirmKind::Modify:
        // Only two price types are told apart here: each code other than "03" reads as "지정가".
        return {market ? u"시장가" : u"지정가", o.GetTag(ov::tag::ODRNO), commas(ov::tag::QTY), commas(ov::tag::PRC)};
    case OrderConfirmKind::Cancel:
        return {u"주문취소", o.GetTag(ov::tag::ODRNO), o.GetTag(ov::tag::QTY), u"-"};
    }
    // Reached only by a value outside the enum; the result is then four empty strings.
    return {};
}

// The buttons get their texts, ids and colours here but no place; resizeEvent gives them that.
CPopOrderConfirm::CPopOrderConfirm(OrderConfirmKind kind) : kind_(kind)
{
    const Look& look = LookOf(kind);
    cancel_ = new ov::CRoundButton(QString::fromUtf8(look.dismissText), this, handle(), look.cancelId);
    confirm_ = new ov::CRoundButton(QString::fromUtf8(look.confirmText), this, handle(), look.confirmId);
    for (ov::CRoundButton* b : {cancel_, confirm_}) {
        b->font = bigTitleFont;
        b->borderColor = QColor(83, 83, 83);
        b->textColor = Qt::white;
    }
    cancel_->backColor = QColor(138, 138, 138);
    confirm_->backColor = look.confirmFace;
    // Taken from the look because the confirming id depends on the kind; a fixed 101 would make
    // dismissal the default of two kinds.
    defaultCommand = look.confirmId;
}

int CPopOrderConfirm::ConfirmId() const
{
    return LookOf(kind_).confirmId;
}

int CPopOrderConfirm::CancelId() const
{
    return LookOf(kind_).cancelId;
}

QString CPopOrderConfirm::Caption() const
{
    return QString::fromUtf8(LookOf(kind_).caption);
}

// A credit sell is known only once the packet is there, so the constructor's "매도" button is turned
// into "신용매도" here. The other kinds keep their look whatever the packet's credit code is.
void CPopOrderConfirm::ApplyPacket(const ov::Packet& p)
{
    CBasePopWnd::ApplyPacket(p);
    if (kind_ == OrderConfirmKind::Sell && CreditSell(p)) {
        confirm_->SetText(QStringLiteral("신용매도"));
        confirm_->backColor = ov::colors::kRise;
    }
    update();
}

void CPopOrderConfirm::resizeEvent(QResizeEvent* e)
{
    CBasePopWnd::resizeEvent(e);
    const int h = height();
    // A QRect made of two corner points includes both, so each button is 118 wide and 32 high,
    // with 6 free pixels between them. They keep their distance from the bottom edge; their x is
    // fixed.
    cancel_->setGeometry(QRect(QPoint(130, h - 48), QPoint(247, h - 17)));
    confirm_->setGeometry(QRect(QPoint(254, h - 48), QPoint(371, h - 17)));
}

// The low 16 bits of wParam carry the button's id. A command with another id, and each other
// message, goes on to the base class.
ovp::LRESULT CPopOrderConfirm::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    if (msg == ov::WM_COMMAND) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == ConfirmId()) {
            EndOK();
            return 0;
        }
        if (id == CancelId()) {
            EndCancel();
            return 0;
        }
    }
    return CBasePopWnd::WindowProc(msg, wParam, lParam);
}

void CPopOrderConfirm::paintEvent(QPaintEvent* e)
{
    CBasePopWnd::paintEvent(e);
    QPainter p(this);
    const Look& look = LookOf(kind_);
    // The grid lines and texts below are placed from table.top() in steps of kRow, so five rows
    // need 200 pixels. tableBottom moves only the frame's lower edge and has to fit that height.
    const QRect table(QPoint(bodyRect.left() + 4, bodyRect.top() + 3),
                      QPoint(bodyRect.right() - 5, bodyRect.bottom() - look.tableBottom));
    constexpr int kRow = 40, kLabel = 97;
    p.fillRect(table, Qt::white);
    p.fillRect(QRect(table.left(), table.top(), kLabel, table.height()), QColor(241, 234, 217));
    p.setPen(QColor(131, 114, 79));
    p.setBrush(Qt::NoBrush);
    p.drawRect(table);
    for (int r = 1; r <= 4; ++r)
        p.drawLine(table.left(), table.top() + r * kRow, table.right(), table.top() + r * kRow);
    p.drawLine(table.left() + kLabel, table.top(), table.left() + kLabel, table.bottom());

    QFont bold = titleFont;
    p.setFont(bold);
    p.setPen(QColor(69, 69, 69));
    for (int r = 0; r < 5; ++r)
        p.drawText(QRect(table.left(), table.top() + r * kRow, 96, kRow), Qt::AlignCenter,
                   QString::fromUtf8(look.labels[r]));
    const int valueX = kind_ == OrderConfirmKind::Sell ? table.left() + 103 : table.left() + 96 + 10;
    auto valueRect = [&](int r) { return QRect(valueX, table.top() + r * kRow, table.right() - valueX - 4, kRow); };
    // Without a packet the frame, the labels and the sentence are still drawn, with the value
    // cells left empty.
    if (packet) {
        const ov::Packet& o = *packet;
        const QString name = ovp::ToQString(o.GetTag(ov::tag::HNAME));
        p.drawText(valueRect(0), Qt::AlignLeft | Qt::AlignVCenter, name);
        p.setPen(QColor(128, 128, 128));
        // The code follows the name at its measured width plus 10 pixels, which is right only
        // while the painter keeps the font the name was drawn in.
        p.drawText(valueRect(0).adjusted(p.fontMetrics().horizontalAdvance(name) + 10, 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral(" %1").arg(ovp::ToQString(o.GetTag(ov::tag::SHCODE))));
        const auto values = OrderConfirmValues(kind_, o);
        for (int r = 1; r < 5; ++r) {
            // In a sell, the quantity, price and amount rows stand out in brown; the price type
            // above them stays dark grey.
            p.setPen(kind_ == OrderConfirmKind::Sell && r >= 2 ? QColor(136, 75, 45) : QColor(50, 50, 50));
            p.drawText(valueRect(r), Qt::AlignLeft | Qt::AlignVCenter, ovp::ToQString(values[r - 1]));
        }
    }
    p.setPen(QColor(69, 69, 69));
    // Placed 15 pixels below the fifth row, counted from the table's top, so a change of
    // tableBottom does not move it.
    p.drawText(QRect(table.left(), table.top() + 5 * kRow + 15, table.width(), 28), Qt::AlignCenter,
               QString::fromUtf8(look.sentence));
    DrawCaption(p, Caption());
}

}  // namespace ovui
