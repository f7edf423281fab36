/*
 * Builds the sell form, fills it from a stock and its holding, and turns what the user enters into
 * a sell order. SetData is the way in: it reads the trading records, picks or refreshes the
 * holding and, on a reload, resets the entry fields from it. Clicks reach OnCommand through
 * WindowProc and change the fields, which OnOrder gathers with Inputs and Context when an order is
 * placed. The market box and the price type list show one choice in two controls, so a change to
 * one has to be carried to the other. ClearStock drops stock and holding together, after which
 * price steps and information refreshes do nothing until the next SetData.
 */
#include "ui/trading/COrderSell.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/CommaText.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "ui/trading/CPopOrderConfirm.h"
#include "ui/trading/OrderLimits.h"
#include "ui/trading/PanelControls.h"
#include "ui/trading/SpinArrows.h"

namespace ovui {
namespace {

const QColor kSellPanel(196, 211, 227);
const QColor kInfo(230, 238, 245);

}  // namespace

// Creates the controls at fixed places and wires the arrows and lists to their handlers. The
// control pointers have no initial values of their own, so each control has to be made before a
// line here that uses it.
COrderSell::COrderSell(const OrderPanelHosts& hosts, QWidget* parent)
    : ovp::WidgetWindow({}, "COrderSell", parent), stocks_(hosts.stocks), account_(hosts.account),
      screen_(hosts.screen), popups_(hosts.popups)
{
    const QFont font = ovp::FaceFont(QStringLiteral("굴림"), 9);
    setFont(font);
    const PanelControls make{this, handle(), font, kSellPanel};
    auto edit = [&](const QRect& r) { return make.Edit(r); };
    auto button = [&](const QString& text, int id, const QRect& r, const QColor& face, const QColor& border,
                      const QColor& textColor = QColor(50, 50, 50)) {
        return make.Button(text, id, r, face, border, textColor);
    };
    auto check = [&](const QString& text, int id, const QRect& r, int style) { return make.Check(text, id, r, style); };
    auto combo = [&](const QRect& r) {
        auto* c = new ov::COVComboBox(this);
        c->setGeometry(r);
        return c;
    };
    const QColor grey(237, 237, 237), greyBorder(119, 119, 119), light(241, 241, 241), lightBorder(91, 91, 91);

    std::tie(codePicker_, namePicker_) = make.StockPickers(screen_);
    // The callback empties the panel for an unknown code, so the previous stock does not stay
    // behind a code that is not its own.
    WatchUnknownCodes(this, codePicker_, stocks_, popups_, [this] { ClearStock(); });
    qty_ = edit(PanelRect(65, 67, 161, 87));
    price_ = edit(PanelRect(65, 96, 161, 116));
    // 121 and 122 are not in the Id enum; StepSpin and Spin use these numbers to tell the quantity
    // arrows from the price arrows.
    qtySpin_ = new SpinArrows(this, [this](int d) { StepSpin(121, d); });
    qtySpin_->setGeometry(PanelRect(163, 67, 176, 87));
    priceSpin_ = new SpinArrows(this, [this](int d) { StepSpin(122, d); });
    priceSpin_->setGeometry(PanelRect(163, 96, 176, 116));
    loanDate_ = combo(PanelRect(64, 125, 161, 145));
    // Qt emits activated for a choice by the user, not for a row set in code, so SetData can
    // select a loan without ChooseLoanDate running and replacing the holding.
    QObject::connect(loanDate_, &QComboBox::activated, loanDate_, [this](int row) { ChooseLoanDate(row); });
    repay_ = combo(PanelRect(164, 125, 261, 145));
    // Filled in table order, because Inputs hands on the bare row number.
    for (const RepayType& t : kRepayTypes)
        repay_->addItem(QString::fromUtf16(t.name));
    repay_->SetCurSelRedraw(0);
    priceType_ = combo(PanelRect(64, 38, 162, 58));
    // ChoosePriceType and OnMarketBox use these rows as literal numbers, so reordering the table
    // would change which types go without a price.
    for (const PriceType& t : kPriceTypes)
        priceType_->addItem(QString::fromUtf16(t.name));
    QObject::connect(priceType_, &QComboBox::activated, priceType_, [this](int row) { ChoosePriceType(row); });
    market_ = check(QStringLiteral("시장가"), kMarketBox, PanelRect(206, 96, 266, 116), 0);
    cash_ = check(QStringLiteral("현금"), kCash, PanelRect(164, 38, 209, 58), 1);
    cash_->textColor = QColor(230, 30, 9);
    cash_->font.setBold(true);
    credit_ = check(QStringLiteral("신용"), kCredit, PanelRect(210, 38, 255, 58), 1);
    orderButton_ = button(QStringLiteral("매도"), kOrder, PanelRect(218, 196, 276, 219), QColor(53, 99, 217),
                          QColor(24, 53, 217), Qt::white);
    qtyPicker_ = button(QStringLiteral("주"), kQtyPicker, PanelRect(183, 67, 203, 87), grey, greyBorder);
    allQty_ = button(QStringLiteral("가"), kAllQty, PanelRect(205, 67, 225, 87), grey, greyBorder);
    pricePicker_ = button(QStringLiteral("원"), kPricePicker, PanelRect(183, 96, 203, 116), grey, greyBorder);
    strategy_ = button(QStringLiteral("매매전략"), kStrategy, PanelRect(10, 260, 68, 279), light, lightBorder);
    autoTrade_ = button(QStringLiteral("자동매매"), kAutoTrade, PanelRect(10, 318, 68, 337), light, lightBorder);
    closeTrade_ = button(QStringLiteral("종가매매"), kCloseTrade, PanelRect(10, 346, 68, 365), light, lightBorder);
    margin_ = button(QStringLiteral("100"), kMargin, PanelRect(165, 9, 185, 29), QColor(149, 164, 61),
                     QColor(149, 164, 61), Qt::white);
    margin_->font = ovp::FaceFont(QStringLiteral("Arial"), 8);
    // Starts in cash, which also takes back the repayment row selected above. It needs both boxes
    // and both loan lists to exist.
    SelectCash(true);
}

ov::picker::CStkWnd* COrderSell::Picker(int id) const
{
    return id == kCode ? codePicker_ : id == kName ? namePicker_ : nullptr;
}

ov::COVEdit* COrderSell::Field(int id) const
{
    return id == kQty ? qty_ : id == kPrice ? price_ : nullptr;
}

ov::COVComboBox* COrderSell::List(int id) const
{
    return id == kPriceType ? priceType_ : id == kLoanDate ? loanDate_ : id == kRepay ? repay_ : nullptr;
}

ov::COVCheckbox* COrderSell::Box(int id) const
{
    return id == kCash ? cash_ : id == kCredit ? credit_ : id == kMarketBox ? market_ : nullptr;
}

// Finds a button by the controlId property it carries. A button without the property would read as
// 0, which no id of this panel uses; an unknown id gives null.
ov::CRoundButton* COrderSell::Button(int id) const
{
    for (ov::CRoundButton* b :
         {margin_, orderButton_, qtyPicker_, allQty_, pricePicker_, strategy_, autoTrade_, closeTrade_})
        if (b->property("controlId").toInt() == id)
            return b;
    return nullptr;
}

SpinArrows* COrderSell::Spin(int id) const
{
    return id == 121 ? qtySpin_ : id == 122 ? priceSpin_ : nullptr;
}

void COrderSell::SetStockTexts(const std::u16string& code, const std::u16string& name)
{
    codePicker_->Edit()->setText(ovp::ToQString(code));
    namePicker_->Edit()->setText(ovp::ToQString(name));
}

void COrderSell::SetPickerLists(std::vector<std::shared_ptr<const ov::Packet>> byName,
                                std::vector<std::shared_ptr<const ov::Packet>> recent)
{
    // The copy has to come before the move, or the name picker would get an emptied list. Only the
    // code picker shows recent stocks.
    namePicker_->stockList = byName;
    codePicker_->stockList = std::move(byName);
    codePicker_->recentList = std::move(recent);
}

void COrderSell::SetPrice(int price)
{
    price_->setText(ov::Commas(price, true));
}

// Read anew at each call, so a field filled from it holds the price of that moment and does not
// follow later quotes.
std::int64_t COrderSell::QuotePrice() const
{
    return screen_.Quote().price;
}

// Works in two strengths. With reload the entry fields are filled again; without it only the
// records, the holding and the painted information change, so a balance update leaves alone a
// quantity or price the user is typing.
void COrderSell::SetData(std::shared_ptr<const ov::Packet> stock, bool reload)
{
    stock_ = std::move(stock);
    if (!stock_)
        return;
    ReadTradingRecords(account_, stock_.get(), autoRecord_, closeRecord_);
    // The view's holding, when it is one of this stock; a loan chosen in the list stays chosen
    // until the next reload.
    if (reload || !holding_) {
        // Also reached without reload while there is no holding, so a balance that arrives after
        // the stock was shown is picked up. The entry fields then stay as they are.
        holding_ = PanelHolding(screen_, account_, stock_.get());
    } else {
        // The same holding's newest figures.
        const auto balances = account_.Balances();
        const auto found = balances.find(holding_->Key());
        // A holding that has left the balances becomes none, so its old figures are neither
        // painted nor used for an order.
        holding_ = found != balances.end() ? std::optional(found->second) : std::nullopt;
    }
    update();
    if (!reload)
        return;
    margin_->SetText(ovp::ToQString(stock_->GetTag(ov::tag::ET_SJKRATE, u"100")));
    loanDate_->clear();
    // Nothing selected first, so a cash holding or a credit code without a repayment row does not
    // inherit the previous stock's choice.
    loanDate_->SetCurSelRedraw(-1);
    repay_->SetCurSelRedraw(-1);
    price_->clear();
    qty_->clear();
    if (holding_) {
        // The stock's loans, oldest first.
        std::set<int> dates;
        // The set drops repeated dates and sorts the rest, so row 0 is the earliest loan, the one
        // SelectCash picks for credit. Holdings without a loan date are left out.
        for (const auto& [key, b] : account_.Balances())
            if (b.code == holding_->code && b.loanDate > 0)
                dates.insert(b.loanDate);
        for (int d : dates)
            loanDate_->addItem(QString::number(d));
        if (holding_->loanDate < 1) {
            SelectCash(true);
        } else {
            loanDate_->SetCurSelRedraw(loanDate_->findText(QString::number(holding_->loanDate)));
            if (const int row = RepayRowOfCreditCode(holding_->creditCode); row >= 0)
                repay_->SetCurSelRedraw(row);
            // Set directly, because SelectCash(false) would replace the holding's own date and
            // repayment type with rows 0 and 1.
            cash_->SetCheck(false);
            credit_->SetCheck(true);
        }
        qty_->SetInt64(holding_->sellableQty);
        price_->SetInt64(QuotePrice());
        price_->EnableEdit(true);
        priceSpin_->setEnabled(true);
        market_->SetCheck(false);
    }
    // Has to come last: it reads the market box, just cleared if there is a holding, and brings
    // price type, price and arrows in line with it. Without a holding the box keeps its state, so
    // a ticked one leaves the price at 0 and an unticked one puts in the quote.
    OnMarketBox();
}

// Keeps exactly one of the two boxes ticked, even when the ticked one is clicked again. Credit
// selects a loan and a repayment type only if the list has loans; with an empty list both
// selections stay as they were.
void COrderSell::SelectCash(bool cash)
{
    cash_->SetCheck(cash);
    credit_->SetCheck(!cash);
    if (cash) {
        loanDate_->SetCurSelRedraw(-1);
        repay_->SetCurSelRedraw(-1);
    } else if (loanDate_->count() > 0) {
        loanDate_->SetCurSelRedraw(0);
        repay_->SetCurSelRedraw(1);
    }
}

// Makes the price type follow the box: ticked selects row 1 and unticked row 0, whatever type was
// selected before. Unticking fills in the current quote, not the price typed earlier.
void COrderSell::OnMarketBox()
{
    const bool market = market_->GetCheck();
    priceType_->SetCurSelRedraw(market ? 1 : 0);
    price_->EnableEdit(!market);
    priceSpin_->setEnabled(!market);
    if (market)
        price_->setText(QStringLiteral("0"));
    else
        price_->SetInt64(QuotePrice());
}

// The counterpart of OnMarketBox for a choice made in the list; it sets the box from the row.
void COrderSell::ChoosePriceType(int row)
{
    priceType_->SetCurSelRedraw(row);
    // These rows are entered without a price. Row 3, for example, sets the price to 0, closes the
    // field and unticks the market box, which stands for row 1 alone; row 0 opens the field and
    // fills in the quote.
    const bool noPrice = row == 1 || row == 3 || row == 4 || row == 6;
    price_->EnableEdit(!noPrice);
    if (noPrice)
        price_->setText(QStringLiteral("0"));
    else
        price_->SetInt64(QuotePrice());
    market_->SetCheck(row == 1);
}

// Switches the panel to another loan of the same stock and takes over its sellable quantity. The
// price stays, since it does not depend on the loan.
void COrderSell::ChooseLoanDate(int row)
{
    loanDate_->SetCurSelRedraw(row);
    if (loanDate_->count() == 0 || row < 0 || !stock_)
        return;
    const auto balances = account_.Balances();
    // Balances are keyed by code, an underscore and the loan date, so the row's text completes the
    // key. If that loan is gone since the list was filled, the earlier holding and quantity stay.
    const auto found =
        balances.find(stock_->GetTag(ov::tag::SHCODE) + u"_" + ovp::FromQString(loanDate_->itemText(row)));
    if (found == balances.end())
        return;
    holding_ = found->second;
    qty_->SetInt64(holding_->sellableQty);
    update();
}

// Direction d comes from the arrows. A price step needs a stock and an unticked market box, and a
// result of 0 or less leaves the field as it was.
void COrderSell::StepSpin(int id, int d)
{
    if (id == 121) {
        qty_->SetInt64(StepQuantity(qty_->GetInt64(), d));
        return;
    }
    if (market_->GetCheck() || !stock_)
        return;
    // One source for the stock: the panel's own.
    if (const std::int64_t p = StepOrderPrice(*stock_, price_->GetInt64(), QuotePrice(), d); p > 0)
        price_->SetInt64(p);
}

// Hands on raw text and row numbers without checking them. A list with nothing selected gives -1,
// and the loan date then goes as empty text.
SellInputs COrderSell::Inputs() const
{
    SellInputs in;
    in.qtyText = ovp::FromQString(qty_->text());
    in.priceText = ovp::FromQString(price_->text());
    in.priceTypeRow = priceType_->currentIndex();
    in.credit = credit_->GetCheck();
    in.repayRow = repay_->currentIndex();
    in.loanDateText = loanDate_->currentIndex() >= 0 ? ovp::FromQString(loanDate_->currentText()) : std::u16string();
    return in;
}

// Gathers the figures an order is judged by, read at the moment of the press. The settings pointer
// is left to the caller, who has to keep the packet alive.
SellContext COrderSell::Context() const
{
    SellContext ctx;
    ctx.stock = stock_;
    ctx.holding = holding_;
    ctx.balances = account_.Balances();
    // The book's quote: its price and its best bid, at which a market sale is estimated.
    const OrderEntryQuote q = screen_.Quote();
    ctx.currentPrice = q.price;
    ctx.bestBid = q.bestBid;
    return ctx;
}

// The code picker's text is left alone, so the user still sees what was typed. With the stock
// gone, COrderWnd::SetStock knows to fill the panel again when the same stock is chosen once more.
void COrderSell::ClearStock()
{
    stock_.reset();
    holding_.reset();
    autoRecord_.reset();
    closeRecord_.reset();
    namePicker_->Edit()->clear();
    loanDate_->clear();
    price_->clear();
    qty_->clear();
    update();
}

bool COrderSell::StockShown()
{
    return PanelStockShown(this, stocks_, popups_, codePicker_, namePicker_, stock_.get(), [this] { ClearStock(); });
}

// Stops before anything is read if the pickers and the panel's stock disagree, so an order cannot
// go out for a stock other than the one shown.
void COrderSell::OnOrder()
{
    if (!StockShown())
        return;
    SellContext ctx = Context();
    // A local copy that ctx points into, so ctx must not be kept beyond this call.
    const ov::Packet settings = screen_.Settings();
    ctx.settings = &settings;
    // The confirmation is built only if CarryOrderStep calls the lambda; it then runs modally over
    // this panel.
    CarryOrderStep(SellOnOrder(Inputs(), ctx), account_, popups_, this, price_, qty_, [this](ov::Packet& order) {
        CPopSellConfirm popup;
        return popup.DoModalPacket(order, this, false);
    });
}

// Turns the popup's answer into a number of shares. A popup result other than 1 leaves the field
// as it was.
void COrderSell::RunQuantityPicker()
{
    ov::Packet p(ov::kind::kPlain);
    if (RunQuantityPopup(this, qtyPicker_, p) != 1)
        return;
    if (!holding_) {
        qty_->setText(QStringLiteral("0"));
        return;
    }
    const std::u16string unit = p.GetTag(ov::tag::EA);
    const std::int64_t vv = p.GetTagInt64(ov::tag::VV, 0);
    std::int64_t qty = 0;
    if (unit == u"JU") {
        qty = vv;
    } else if (unit == u"BJ") {
        // A percentage of the whole holding, rounded down: 50 percent of 15 shares is 7.5 and
        // gives 7.
        qty = static_cast<std::int64_t>(static_cast<double>(holding_->qty) * static_cast<double>(vv) / 100.0);
    } else {
        const std::int64_t price = price_->GetInt64();
        // Other units are an amount of money, which needs a price to divide by. A market order
        // shows 0 there, so the quantity is left unchanged instead of dividing by zero. An amount
        // of 1,000,000 at 70,000 gives 14 shares.
        if (price < 1)
            return;
        qty = vv / price;
    }
    // Shares of the holding may not all be sellable: 100 percent of 15 with 10 sellable gives 10.
    qty_->SetInt64(std::min(qty, holding_->sellableQty));
}

// Looks the stock up by the code in the picker; without a match no popup opens, and a popup closed
// without a price changes nothing.
void COrderSell::RunPricePicker()
{
    const auto master = stocks_.FindStock(ovp::FromQString(codePicker_->GetText()));
    if (!master)
        return;
    if (const auto price = RunPricePopup(this, pricePicker_, u"매도가선택", *master, QuotePrice()))
        price_->SetInt64(*price);
}

void COrderSell::OnCommand(int id)
{
    switch (id) {
    case kOrder:
        OnOrder();
        break;
    case kCash:
        SelectCash(true);
        break;
    case kCredit:
        SelectCash(false);
        break;
    case kMarketBox:
        OnMarketBox();
        break;
    case kAllQty:
        if (holding_)
            qty_->SetInt64(holding_->sellableQty);
        else
            qty_->clear();
        break;
    case kQtyPicker:
        RunQuantityPicker();
        break;
    case kPricePicker:
        RunPricePicker();
        break;
    case kStrategy:
        // Posted, not sent, so this click is finished before the main view handles the request.
        // The two below work the same way.
        ovp::PostMessage(screen_.MainView(), ov::link::UM_OPEN_STRATEGY, 0, 0);
        break;
    case kAutoTrade:
        ovp::PostMessage(screen_.MainView(), ov::link::UM_OPEN_AUTOTRADE, 0, 0);
        break;
    case kCloseTrade:
        ovp::PostMessage(screen_.MainView(), ov::link::UM_OPEN_CLOSE_TRADE, 0, 0);
        break;
    default:
        break;
    }
}

// Button clicks come back as ids through the first lambda; the last one passes on messages the
// shared panel handling leaves to the base class.
ovp::LRESULT COrderSell::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return PanelWindowProc(
        this, handle(), stocks_, screen_, popups_, codePicker_, [this](int id) { OnCommand(id); }, msg, wParam, lParam,
        [&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void COrderSell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kSellPanel);
    PaintPanelLabels(p, QColor(230, 230, 239), {"종목명", "종류", "수량", "가격", "대출일"});
    p.setPen(QColor(132, 132, 132));
    p.setBrush(Qt::NoBrush);
    // QPainter draws a rectangle's outline one pixel past its width and height, so moving only the
    // left and top edges by one puts the frame just outside the control on all four sides.
    p.drawRect(codePicker_->geometry().adjusted(-1, -1, 0, 0));
    p.drawRect(namePicker_->geometry().adjusted(-23, -1, 0, 0));
    // The extra 20 pixels on the right take the arrows beside the field into the frame.
    for (ov::COVEdit* e : {qty_, price_})
        p.drawRect(e->geometry().adjusted(-1, -1, 20, 0));
    const QRect info = HoldInfoRect(this);
    p.fillRect(info, kInfo);
    const QRect header(info.left() + 5, info.top() + 5, 58, 19);
    p.fillRect(header, QColor(241, 241, 241));
    p.setPen(QColor(50, 50, 50));
    p.drawText(header, Qt::AlignCenter, QStringLiteral("보유정보"));
    DrawHoldInfo(p);
}

// Repaints the information area only. The profit rate needs no reading here, because DrawHoldInfo
// works it out from the live price while painting.
void COrderSell::RefreshHoldInfo()
{
    if (!stock_)
        return;
    ReadTradingRecords(account_, stock_.get(), autoRecord_, closeRecord_);
    update(HoldInfoRect(this));
}

void COrderSell::DrawHoldInfo(QPainter& p)
{
    auto cell = [&](int x, int y, int w, const QString& text, const QColor& colour = QColor(50, 50, 50),
                    int align = Qt::AlignCenter, bool separator = true) {
        const QRect r(x, y, w, 19);
        p.setPen(colour);
        p.drawText(r, align | Qt::AlignVCenter, text);
        // The separator sits on the cell's last column and stops 3 pixels short at both ends: a
        // cell at 230 is 19 high, so the line runs from 233 to 245.
        if (separator) {
            p.setPen(QColor(128, 128, 128));
            p.drawLine(r.right(), r.top() + 3, r.right(), r.bottom() - 3);
        }
    };
    DrawTradingRows([&](int x, int y, int w, const QString& text, const QColor& colour,
                        int align) { cell(x, y, w, text, colour, align, true); },
                    autoRecord_, closeRecord_);
    // The trading rows above are drawn with or without a holding; the rest needs one.
    if (!holding_) {
        cell(73, 230, 60, QStringLiteral("-"), QColor(50, 50, 50), Qt::AlignCenter, false);
        return;
    }
    const CJanData& h = *holding_;
    cell(73, 230, 60, ov::Commas(h.qty, true) + QStringLiteral("주"));
    cell(141, 230, 60, ov::Commas(h.avgPrice, true) + QStringLiteral("원"));
    // No average price, no rate: the rate is drawn only over a price above 0, at the live price.
    if (const std::optional<double> rate = HoldingRate(h, screen_)) {
        cell(209, 230, 60, ovp::ToQString(ov::FormatProfitRate(*rate)) + QStringLiteral("%"),
             ov::colors::SignColor(ov::colors::MoveOf(*rate), ov::colors::kFormRates), Qt::AlignCenter, false);
    } else {
        cell(209, 230, 60, QStringLiteral("-"), QColor(50, 50, 50), Qt::AlignCenter, false);
    }
    // Target, stop and hold line belong to a strategy, so a holding without one ends here.
    if (h.strategyNo <= 0)
        return;
    const bool lineOnly = h.holdLineOnly == 1;
    cell(73, 260, 86,
         lineOnly ? QStringLiteral("목표가: -")
                  : QStringLiteral("목표가: ") + ovp::ToQString(ov::FormatFixed2(h.targetPct, true)) + "%",
         QColor(50, 50, 50), Qt::AlignLeft);
    cell(169, 260, 86,
         lineOnly ? QStringLiteral("손절가: -")
                  : QStringLiteral("손절가: ") + ovp::ToQString(ov::FormatFixed2(h.stopPct, false)) + "%",
         QColor(50, 50, 50), Qt::AlignLeft, false);
    // Hold types above kFixedPrice are the finished forms. They get the extra mark, and HoldWay
    // brings them back to the plain kind for the switch.
    const int t = h.holdType;
    const QString done = t > ov::ToInt(ov::HoldKind::kFixedPrice) ? QStringLiteral("(완)") : QString();
    QString line;
    switch (static_cast<ov::HoldKind>(ov::HoldWay(t))) {
    case ov::HoldKind::kStepped:
        line = QStringLiteral("자동설정");
        break;
    case ov::HoldKind::kOnePercent:
        line = QStringLiteral("목표가보유선");
        break;
    case ov::HoldKind::kPercent:
        line = QStringLiteral("최고가대비 %1%").arg(QString::asprintf("%.2f", h.holdPct));
        break;
    case ov::HoldKind::kFixedPrice:
        line = QStringLiteral("고정 ") + ov::Commas(h.holdPrice, true);
        break;
    default:
        break;
    }
    // A kind without a case leaves the text empty, and the row is not drawn at all.
    if (!line.isEmpty())
        cell(73, 284, 176, QStringLiteral("보유선: ") + done + line, QColor(50, 50, 50), Qt::AlignLeft, false);
}

}  // namespace ovui
