/*
 * Runs the panel that changes or cancels an open order: input fields and buttons on top, the
 * account's open orders in a list below. An order row given to ShowSelectedOrder and a stock given
 * to SetStockInfo meet in ShowOrder, which fills the fields only when both name the same stock.
 * The two order buttons then check the selection and the shown stock, pass the fields, the row and
 * the settings to ModifyOnOrder or CancelOnOrder, and hand the resulting step to CarryOrderStep
 * with a confirmation popup. Refilling the list drops the selection but remembers its number, so
 * that a later button press can explain why nothing is chosen.
 */
#include "ui/trading/COrderModify.h"

#include <QPainter>

#include <algorithm>
#include <tuple>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/grid/COVHeaderCtrl.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/GridCells.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "ui/trading/CPopOrderConfirm.h"
#include "ui/trading/OrderLimits.h"
#include "ui/trading/PanelControls.h"
#include "ui/trading/SpinArrows.h"

namespace ovui {
namespace {

const QColor kModifyPanel(216, 224, 195);

}  // namespace

// The stock master as the order list's clicks need it.
class COrderModify::Hub final : public ov::grid::GridHub {
public:
    explicit Hub(OrderStocksHost& stocks) : stocks_(stocks) {}
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        return stocks_.FindStock(code);
    }
    // Fixed answers: through this hub the list learns of no favourites or close-price stocks, and
    // a context stock it reports is ignored.
    bool IsFavorite(std::u16string_view) const override { return false; }
    bool IsClosePriceStock(std::u16string_view) const override { return false; }
    void SetContextStock(std::u16string_view, int) override {}

private:
    OrderStocksHost& stocks_;
};

COrderModify::COrderModify(const OrderPanelHosts& hosts, QWidget* parent)
    : ovp::WidgetWindow({}, "COrderModify", parent), stocks_(hosts.stocks), account_(hosts.account),
      screen_(hosts.screen), popups_(hosts.popups), hub_(std::make_unique<Hub>(hosts.stocks))
{
    const QFont font = ovp::FaceFont(QStringLiteral("굴림"), 9);
    setFont(font);
    const PanelControls make{this, handle(), font, kModifyPanel};
    auto edit = [&](const QRect& r) { return make.Edit(r); };
    auto button = [&](const QString& text, int id, const QRect& r, const QColor& face, const QColor& border,
                      const QColor& textColor) { return make.Button(text, id, r, face, border, textColor); };
    auto check = [&](const QString& text, int id, const QRect& r) { return make.Check(text, id, r, 0); };
    std::tie(codePicker_, namePicker_) = make.StockPickers(screen_);
    // An unknown code empties the panel through ClearStock, the same callback StockShown uses.
    WatchUnknownCodes(this, codePicker_, stocks_, popups_, [this] { ClearStock(); });
    orderNo_ = edit(PanelRect(65, 38, 172, 58));
    // The number only identifies the chosen order, so ShowOrder writes it and the user cannot type
    // one.
    orderNo_->setReadOnly(true);
    qty_ = edit(PanelRect(65, 67, 152, 87));
    price_ = edit(PanelRect(65, 96, 152, 116));
    // 121 and 122 are the ids Spin answers to; StepSpin treats 121 as quantity and anything else
    // as price.
    qtySpin_ = new SpinArrows(this, [this](int d) { StepSpin(121, d); });
    qtySpin_->setGeometry(PanelRect(154, 67, 167, 87));
    priceSpin_ = new SpinArrows(this, [this](int d) { StepSpin(122, d); });
    priceSpin_->setGeometry(PanelRect(154, 96, 167, 116));
    allQty_ = check(QStringLiteral("전량"), kAllQty, PanelRect(198, 67, 243, 87));
    // Wide enough for its caption in this font.
    market_ = check(QStringLiteral("시장가"), kMarketBox, PanelRect(172, 96, 236, 116));
    modify_ = button(QStringLiteral("정정"), kModify, PanelRect(218, 151, 276, 174), QColor(75, 178, 71),
                     QColor(56, 97, 34), Qt::white);
    cancel_ = button(QStringLiteral("취소"), kCancel, PanelRect(156, 151, 214, 174), QColor(197, 161, 72),
                     QColor(108, 87, 34), Qt::white);
    qtyPicker_ = button(QStringLiteral("주"), kQtyPicker, PanelRect(175, 67, 195, 87), QColor(237, 237, 237),
                        QColor(119, 119, 119), QColor(50, 50, 50));
    // Starts without a caption; SetStockInfo writes the stock's rate into it on a refresh.
    margin_ =
        button(QString(), kMargin, PanelRect(165, 9, 185, 29), QColor(149, 164, 61), QColor(149, 164, 61), Qt::white);
    margin_->font = ovp::FaceFont(QStringLiteral("Arial"), 8);

    list_ = new ov::grid::COVListCtrl(*hub_, ov::grid::LayoutFolders({}, {}), this);
    list_->Model().kind = ov::grid::kKindAccount;
    list_->SetGridType(ov::grid::kSubModifyOrders);
    list_->setFont(font);
    list_->mainView = screen_.MainView();
    list_->parentWindow = handle();
    SetBadgeImages(*list_);
    // The panel's greens: the list's background and sorted column, its chosen row and header.
    list_->Model().rowColor = ov::grid::MakeRgb(239, 244, 230);
    // Equal to rowColor, so the sorted column does not stand out from the others.
    list_->Model().sortedColor = ov::grid::MakeRgb(239, 244, 230);
    list_->Model().selectedColor = ov::grid::MakeRgb(218, 229, 207);
    list_->GetHeaderCtrl().fillColor = ov::grid::MakeRgb(218, 229, 207);
}

// Defined here because hub_ owns a Hub, and that type is complete only in this source file.
COrderModify::~COrderModify() = default;

void COrderModify::resizeEvent(QResizeEvent*)
{
    // The list fills the space under the buttons. The minimums keep its right and bottom edges
    // beyond its left and top: a panel 100 high gives a bottom of 190, not 96, which would lie
    // above the top at 185.
    list_->setGeometry(PanelRect(5, 185, std::max(10, width() - 5), std::max(190, height() - 4)));
}

ov::picker::CStkWnd* COrderModify::Picker(int id) const
{
    return id == kCode ? codePicker_ : id == kName ? namePicker_ : nullptr;
}

ov::COVEdit* COrderModify::Field(int id) const
{
    switch (id) {
    case kOrderNo:
        return orderNo_;
    case kQty:
        return qty_;
    case kPrice:
        return price_;
    default:
        return nullptr;
    }
}

ov::COVCheckbox* COrderModify::Box(int id) const
{
    return id == kAllQty ? allQty_ : id == kMarketBox ? market_ : nullptr;
}

ov::CRoundButton* COrderModify::Button(int id) const
{
    for (ov::CRoundButton* b : {modify_, cancel_, qtyPicker_, margin_})
        if (b->property("controlId").toInt() == id)
            return b;
    return nullptr;
}

SpinArrows* COrderModify::Spin(int id) const
{
    return id == 121 ? qtySpin_ : id == 122 ? priceSpin_ : nullptr;
}

std::int64_t COrderModify::QuotePrice() const
{
    return screen_.Quote().price;
}

void COrderModify::SetStockTexts(const std::u16string& code, const std::u16string& name)
{
    codePicker_->Edit()->setText(ovp::ToQString(code));
    namePicker_->Edit()->setText(ovp::ToQString(name));
}

void COrderModify::SetPickerLists(std::vector<std::shared_ptr<const ov::Packet>> byName,
                                  std::vector<std::shared_ptr<const ov::Packet>> recent)
{
    // Copy first, move second: in the reverse order the name picker would be given a list already
    // moved from.
    namePicker_->stockList = byName;
    codePicker_->stockList = std::move(byName);
    codePicker_->recentList = std::move(recent);
}

void COrderModify::SetPrice(int price)
{
    price_->SetInt64(price);
}

void COrderModify::FillOrderList()
{
    std::vector<ov::grid::RowPtr> rows;
    // 0 stands for no selection, here and in droppedOrderNo_.
    const std::int64_t chosen = selected_ ? selected_->Int64(1) : 0;
    bool chosenOpen = false;
    for (ov::grid::AccountRow& row : account_.OpenOrders()) {
        // Must read the row before the next line moves it away.
        chosenOpen = chosenOpen || (chosen != 0 && row.Int64(1) == chosen);
        rows.push_back(ov::grid::MakeRow(std::move(row)));
    }
    list_->SetRows(std::move(rows), false);
    // Keeps the number of the selection about to be cleared and whether it is still open. If order
    // 1234 was chosen and is absent from the new rows, droppedGone_ becomes true and the next
    // button press names 1234 as filled or cancelled. With nothing chosen, the values of an
    // earlier refill stay.
    if (chosen != 0) {
        droppedOrderNo_ = chosen;
        droppedGone_ = !chosenOpen;
    }
    ClearOrder();
}

void COrderModify::SayNoOrderChosen()
{
    // Only an order that vanished from the list gets its number in the message; one dropped while
    // still open gets the plain request to choose from the list.
    if (droppedOrderNo_ != 0 && droppedGone_)
        SayOrderError(popups_, this,
                      u"주문번호 " + QString::number(droppedOrderNo_).toStdU16String() +
                          u" 은(는) 이미 체결되었거나 취소되어 정정/취소할 수 없습니다.");
    else
        SayOrderError(popups_, this, u"정정/취소할 주문을 미체결 목록에서 선택하세요.");
}

void COrderModify::ClearOrder()
{
    // Leaves droppedOrderNo_ and droppedGone_ alone, since FillOrderList sets them just before
    // calling this and SayNoOrderChosen reads them later.
    selected_.reset();
    orderNo_->clear();
    qty_->clear();
    price_->clear();
}

void COrderModify::SetStockInfo(std::shared_ptr<const ov::Packet> stock, bool refresh)
{
    stock_ = std::move(stock);
    // Without refresh only the stock pointer changes; fields, ticks and selection stay as they
    // are.
    if (!refresh || !stock_)
        return;
    margin_->SetText(ovp::ToQString(stock_->GetTag(ov::tag::ET_SJKRATE)));
    market_->SetCheck(false);
    allQty_->SetCheck(false);
    // The market and all-quantity ticks lock these fields and their arrows, so clearing the ticks
    // has to go with unlocking them.
    for (ov::COVEdit* e : {qty_, price_})
        e->EnableEdit(true);
    qtySpin_->setEnabled(true);
    priceSpin_->setEnabled(true);
    if (selected_)
        ShowOrder();
}

void COrderModify::ShowSelectedOrder(std::optional<ov::grid::AccountRow> order)
{
    selected_ = std::move(order);
    // A new choice, even an empty one, ends the memory of the dropped order.
    droppedOrderNo_ = 0;
    ShowOrder();
}

void COrderModify::ShowOrder()
{
    // Enabled again first, because the order shown before may have disabled it.
    market_->setEnabled(true);
    // Column 0 holds the stock code and column 1 the order number. A row of another stock is
    // deselected, not just hidden, so the buttons cannot act on an order that the panel's stock
    // does not match.
    if (!selected_ || !stock_ || selected_->Text(1).empty() || selected_->Text(0) != stock_->GetTag(ov::tag::SHCODE)) {
        ClearOrder();
        return;
    }
    // An order number is a name, not an amount: as the confirmation and the broker write it.
    orderNo_->setText(ovp::ToQString(selected_->Text(1)));
    qty_->SetInt64(selected_->Int64(7));
    price_->SetInt64(selected_->Int64(4));
    // An after-hours single-price order cannot become a market order.
    if (selected_->Text(11) == u"82")
        market_->setEnabled(false);
}

void COrderModify::StepSpin(int id, int d)
{
    if (id == 121) {
        std::int64_t q = StepQuantity(qty_->GetInt64(), d);
        if (selected_)
            q = std::min(q, std::max<std::int64_t>(1, selected_->Int64(7)));
        qty_->SetInt64(q);
        return;
    }
    if (market_->GetCheck() || !stock_)
        return;
    // A result of 0 or less means there is no price to step to, and the field keeps its value.
    if (const std::int64_t p = StepOrderPrice(*stock_, price_->GetInt64(), QuotePrice(), d); p > 0)
        price_->SetInt64(p);
}

ModifyInputs COrderModify::Inputs() const
{
    return ModifyInputs{ovp::FromQString(qty_->text()), ovp::FromQString(price_->text()), market_->GetCheck()};
}

ModifyContext COrderModify::Context(const ov::Packet& settings) const
{
    // Holds only the address of the settings, so the caller's packet must live until the step is
    // computed; both order methods therefore keep it in a local.
    return ModifyContext{selected_, stock_, &settings};
}

void COrderModify::Carry(const OrderStep& step, bool modify)
{
    // CarryOrderStep gets the popup as a callback; the flag picks the modify or the cancel
    // confirmation, and the popup's result goes back to it.
    CarryOrderStep(step, account_, popups_, this, price_, qty_, [this, modify](ov::Packet& order) {
        if (modify) {
            CPopModifyConfirm popup;
            return popup.DoModalPacket(order, this, false);
        }
        CPopCancleConfirm popup;
        return popup.DoModalPacket(order, this, false);
    });
}

void COrderModify::ClearStock()
{
    stock_.reset();
    // Only the name is cleared; the code picker keeps its text.
    namePicker_->Edit()->clear();
    ClearOrder();
    update();
}

bool COrderModify::StockShown()
{
    return PanelStockShown(this, stocks_, popups_, codePicker_, namePicker_, stock_.get(), [this] { ClearStock(); });
}

void COrderModify::OnModifyOrder()
{
    // The selection is tested before the stock, so a missing order is reported first and
    // StockShown's own messages come only after it.
    if (!selected_)
        return SayNoOrderChosen();
    if (!StockShown())
        return;
    const ov::Packet settings = screen_.Settings();
    Carry(ModifyOnOrder(Inputs(), Context(settings)), true);
}

void COrderModify::OnCancelOrder()
{
    if (!selected_)
        return SayNoOrderChosen();
    if (!StockShown())
        return;
    const ov::Packet settings = screen_.Settings();
    Carry(CancelOnOrder(Inputs(), Context(settings)), false);
}

void COrderModify::OnCommand(int id)
{
    switch (id) {
    case kModify:
        OnModifyOrder();
        break;
    case kCancel:
        OnCancelOrder();
        break;
    case kMarketBox: {
        const bool market = market_->GetCheck();
        if (market)
            price_->setText(QStringLiteral("0"));
        else
            price_->SetInt64(QuotePrice());
        price_->EnableEdit(!market);
        priceSpin_->setEnabled(!market);
        break;
    }
    case kAllQty:
        // Acts only while the chosen order belongs to the panel's stock, since the full quantity
        // comes from that order's row.
        if (!selected_ || !stock_ || selected_->Text(0) != stock_->GetTag(ov::tag::SHCODE))
            break;
        if (allQty_->GetCheck())
            qty_->SetInt64(selected_->Int64(7));
        // Ticked, the field is locked at the full quantity; unticking unlocks it and leaves the
        // number to edit from.
        qty_->EnableEdit(!allQty_->GetCheck());
        qtySpin_->setEnabled(!allQty_->GetCheck());
        break;
    default:
        break;
    }
}

ovp::LRESULT COrderModify::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    // The shared handler receives the base class's WindowProc as its last callback, and button ids
    // come back through OnCommand.
    return PanelWindowProc(
        this, handle(), stocks_, screen_, popups_, codePicker_, [this](int id) { OnCommand(id); }, msg, wParam, lParam,
        [&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void COrderModify::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kModifyPanel);
    PaintPanelLabels(p, QColor(234, 235, 220), {"종목명", "주문번호", "수량", "가격"});
    p.setPen(QColor(132, 132, 132));
    p.setBrush(Qt::NoBrush);
    p.drawRect(codePicker_->geometry().adjusted(-1, -1, 0, 0));
    p.drawRect(namePicker_->geometry().adjusted(-23, -1, 0, 0));
    p.drawRect(orderNo_->geometry().adjusted(-1, -1, 1, 0));
    // The frame runs 20 pixels past the field to take in its arrows, which start 2 after the
    // field's edge and are 13 wide.
    for (ov::COVEdit* e : {qty_, price_})
        p.drawRect(e->geometry().adjusted(-1, -1, 20, 0));
}

}  // namespace ovui
