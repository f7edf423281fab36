/*
 * Lets the user enter a buy order for one stock and shows the account's holding of it below the
 * form. SetData brings in the stock record and fills the fields from the quote and the settings;
 * button and box clicks reach OnCommand through WindowProc, while spin arrows and list choices
 * call their handlers directly. An order or an orderable query hands order_ a copy of the fields
 * (Inputs) and of the surroundings (Context), and order_ answers with one BuyStep, which Carry
 * turns into a popup, a new quantity or a packet to the engine. The handlers share stock_, the two
 * trading records and settings_; settings_ has to be read afresh before Context() is built,
 * because the context only points to it.
 */
#include "ui/trading/COrderBuy.h"

#include <QPainter>

#include <cmath>

#include "common/link/WindowMessages.h"
#include "common/numbers/NumberText.h"
#include "common/numbers/TickSize.h"
#include "common/packet/PacketTags.h"
#include "common/records/HoldKind.h"
#include "common/ui/COVCheckbox.h"
#include "common/ui/COVCombo.h"
#include "common/ui/COVComboBox.h"
#include "common/ui/COVEdit.h"
#include "common/ui/CRoundButton.h"
#include "common/ui/CommaText.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/MarketColors.h"
#include "common/ui/grid/GridActions.h"
#include "common/ui/picker/CStkWnd.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"
#include "ui/trading/CPopBuyConfirm.h"
#include "ui/trading/OrderLimits.h"
#include "ui/trading/PanelControls.h"
#include "ui/trading/SpinArrows.h"

namespace ovui {
namespace {

// Both the panel's background and the face of its check boxes, so that the boxes blend into the
// fill of paintEvent.
const QColor kBuyPanel(246, 214, 209);

// The format must hold exactly one conversion for a double: it is handed to a printf-style call
// that cannot check it.
QString Fixed(const char* format, double v)
{
    return QString::asprintf(format, v);
}

}  // namespace

// Creates the controls with this window as parent, so Qt deletes them with it. The ids given here
// are the ones OnCommand, StepSpin and the lookup methods switch on, so a new control needs its id
// in those places too.
COrderBuy::COrderBuy(const OrderPanelHosts& hosts, QWidget* parent)
    : ovp::WidgetWindow({}, "COrderBuy", parent), stocks_(hosts.stocks), account_(hosts.account), screen_(hosts.screen),
      popups_(hosts.popups)
{
    const QFont font = screen_.Gulim9();
    setFont(font);
    // The edits have no frame of their own; paintEvent draws one border around each edit and its
    // spin arrows together.
    auto edit = [&](const QRect& r, const QColor& text = Qt::black) {
        auto* e = new ov::COVEdit(this);
        e->setGeometry(r);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setFrame(false);
        e->setFont(font);
        e->SetColors(Qt::white, text);
        return e;
    };
    // The id is used twice: the button gets it with this window's handle, and the controlId
    // property lets Button() find it again.
    auto button = [&](const QString& text, int id, const QRect& r, const QColor& face = QColor(237, 237, 237),
                      const QColor& border = QColor(119, 119, 119), const QColor& textColor = QColor(50, 50, 50)) {
        auto* b = new ov::CRoundButton(text, this, handle(), id);
        b->setGeometry(r);
        b->backColor = face;
        b->borderColor = border;
        b->textColor = textColor;
        b->roundness = 0;
        b->font = font;
        b->setProperty("controlId", id);
        return b;
    };
    auto check = [&](const QString& text, int id, const QRect& r, int style) {
        auto* c = new ov::COVCheckbox(text, this, handle(), id);
        c->setGeometry(r);
        c->backColor = kBuyPanel;
        c->style = style;
        c->font = font;
        return c;
    };
    // An arrow calls StepSpin with its own id and the direction, bypassing OnCommand.
    auto spin = [&](int id, const QRect& r) {
        auto* s = new SpinArrows(this, [this, id](int d) { StepSpin(id, d); });
        s->setGeometry(r);
        return s;
    };

    codePicker_ =
        new ov::picker::CStkWnd(handle(), screen_.MainFrame(), this, ov::IDB_PICKER_SEARCH, ov::IDB_PICKER_DROP);
    codePicker_->setGeometry(PanelRect(65, 9, 162, 29));
    margin_ = button(QStringLiteral("100"), kMargin, PanelRect(165, 9, 185, 29), QColor(149, 164, 61),
                     QColor(149, 164, 61), Qt::white);
    margin_->font = ovp::FaceFont(QStringLiteral("Arial"), 8);
    namePicker_ = new ov::picker::CStkWnd(handle(), screen_.MainFrame(), this);
    namePicker_->setGeometry(PanelRect(187, 9, 274, 29));
    for (ov::picker::CStkWnd* picker : {codePicker_, namePicker_}) {
        // Tab moves the focus on, and a choice leaves the picker shown.
        picker->codeMode = 1;
        picker->Edit()->setFont(font);
        screen_.AddDropdownOwner(picker->handle());
    }
    priceType_ = new ov::COVComboBox(this);
    priceType_->setGeometry(PanelRect(64, 38, 162, 58));
    for (const PriceType& t : kPriceTypes)
        priceType_->addItem(QString::fromUtf16(t.name));
    // QComboBox emits activated for a user's choice, not for a row set through setCurrentIndex.
    // Code that changes a row therefore has to bring the dependent fields into line itself, as
    // SetData and OnMarketBox do.
    QObject::connect(priceType_, &QComboBox::activated, priceType_, [this](int) { OnPriceTypeChange(); });
    cash_ = check(QStringLiteral("현금"), kCash, PanelRect(164, 38, 209, 58), 1);
    cash_->textColor = QColor(230, 30, 9);
    cash_->font.setBold(true);
    cash_->SetCheck(true);
    credit_ = check(QStringLiteral("신용"), kCredit, PanelRect(210, 38, 255, 58), 1);
    qty_ = edit(PanelRect(65, 67, 161, 87));
    qtySpin_ = spin(121, PanelRect(163, 67, 176, 87));
    qtyPicker_ = button(QStringLiteral("주"), kQtyPicker, PanelRect(183, 67, 203, 87));
    orderable_ = button(QStringLiteral("가"), kOrderable, PanelRect(205, 67, 225, 87));
    addAmount_ = button(QStringLiteral("배"), kAddAmount, PanelRect(227, 67, 247, 87));
    // "미수" is never offered: the box exists hidden and unchecked, and no order reads it.
    check(QStringLiteral("미수"), kUnpaid, PanelRect(252, 67, 297, 87), 0)->hide();
    price_ = edit(PanelRect(65, 96, 161, 116));
    KeepPriceSeparators(price_);
    priceSpin_ = spin(122, PanelRect(163, 96, 176, 116));
    pricePicker_ = button(QStringLiteral("원"), kPricePicker, PanelRect(183, 96, 203, 116));
    market_ = check(QStringLiteral("시장가"), kMarketBox, PanelRect(206, 96, 266, 116), 0);
    target_ = edit(PanelRect(65, 140, 113, 160), ov::colors::kRise);
    targetSpin_ = spin(123, PanelRect(115, 140, 128, 160));
    stop_ = edit(PanelRect(195, 140, 243, 160), ov::colors::kFall);
    stopSpin_ = spin(124, PanelRect(245, 140, 258, 160));
    holdType_ = new ov::COVComboBox(this);
    holdType_->setGeometry(PanelRect(64, 169, 161, 189));
    for (const char16_t* name : kHoldTypeNames)
        holdType_->addItem(QString::fromUtf16(name));
    QObject::connect(holdType_, &QComboBox::activated, holdType_, [this](int) { OnHoldTypeChange(); });
    hold_ = edit(PanelRect(164, 169, 241, 189));
    hold_->disabledBackColor = Qt::white;
    // A list in the hold value's place, never shown.
    auto* unusedList = new ov::COVCombo(this);
    unusedList->Create(PanelRect(164, 169, 241, 189));
    unusedList->hide();
    holdSpin_ = spin(128, PanelRect(243, 169, 256, 189));
    autoBuy_ = button(QStringLiteral("자동매수"), kAutoBuy, PanelRect(156, 196, 214, 219), QColor(146, 55, 221),
                      QColor(91, 37, 134), Qt::white);
    orderButton_ = button(QStringLiteral("매수"), kOrder, PanelRect(218, 196, 276, 219), QColor(241, 21, 84),
                          QColor(140, 11, 48), Qt::white);
    strategy_ = button(QStringLiteral("매매전략"), kStrategy, PanelRect(10, 260, 68, 279), QColor(241, 241, 241),
                       QColor(91, 91, 91));
    autoTrade_ = button(QStringLiteral("자동매매"), kAutoTrade, PanelRect(10, 318, 68, 337), QColor(241, 241, 241),
                        QColor(91, 91, 91));
    closeTrade_ = button(QStringLiteral("종가매매"), kCloseTrade, PanelRect(10, 346, 68, 365), QColor(241, 241, 241),
                         QColor(91, 91, 91));
    // Only possible from here on: SelectCash also touches the credit box and the order button,
    // which must exist by then.
    SelectCash(true);
    // Credit stays off until SetData sees a stock whose margin rate is other than 100.
    credit_->setEnabled(false);
    qty_->setText(QStringLiteral("0"));
    WatchUnknownCodes(this, codePicker_, stocks_, popups_, [this] { ClearStock(); });
    // The amount under the price is not stored anywhere. paintEvent works it out from the two
    // texts, so a change in either one has to repaint its rectangle.
    QObject::connect(qty_, &QLineEdit::textChanged, this, [this] { update(PanelRect(65, 120, 156, 135)); });
    QObject::connect(price_, &QLineEdit::textChanged, this, [this] { update(PanelRect(65, 120, 156, 135)); });
}

// Null for an id that is not one of the five edits, so callers have to check.
ov::COVEdit* COrderBuy::Field(int id) const
{
    switch (id) {
    case kQty:
        return qty_;
    case kPrice:
        return price_;
    case kTarget:
        return target_;
    case kStop:
        return stop_;
    case kHoldValue:
        return hold_;
    default:
        return nullptr;
    }
}

ov::picker::CStkWnd* COrderBuy::Picker(int id) const
{
    return id == kCode ? codePicker_ : id == kName ? namePicker_ : nullptr;
}

ov::COVComboBox* COrderBuy::List(int id) const
{
    return id == kPriceType ? priceType_ : id == kHoldType ? holdType_ : nullptr;
}

// The hidden kUnpaid box is not among these; its id gives null like an unknown one.
ov::COVCheckbox* COrderBuy::Box(int id) const
{
    return id == kCash ? cash_ : id == kCredit ? credit_ : id == kMarketBox ? market_ : nullptr;
}

// Searches this fixed list by the controlId property set in the constructor. A button left out of
// the list is not found, even if it has an id. Null when none matches.
ov::CRoundButton* COrderBuy::Button(int id) const
{
    for (ov::CRoundButton* b : {margin_, orderButton_, qtyPicker_, orderable_, pricePicker_, addAmount_, autoBuy_,
                                strategy_, autoTrade_, closeTrade_})
        if (b->property("controlId").toInt() == id)
            return b;
    return nullptr;
}

// These are the ids given to spin() in the constructor and handled in StepSpin; 125 to 127 are not
// used here and give null.
SpinArrows* COrderBuy::Spin(int id) const
{
    switch (id) {
    case 121:
        return qtySpin_;
    case 122:
        return priceSpin_;
    case 123:
        return targetSpin_;
    case 124:
        return stopSpin_;
    case 128:
        return holdSpin_;
    default:
        return nullptr;
    }
}

// The text in the code picker, which can differ from the stock in stock_ while the user is typing.
// Snapshot reports the code of stock_ instead.
std::u16string COrderBuy::GetCode() const
{
    return ovp::FromQString(codePicker_->GetText());
}

// Changes only what the pickers show. The panel's stock stays the old one until SetData is called.
void COrderBuy::SetStockTexts(const std::u16string& code, const std::u16string& name)
{
    codePicker_->Edit()->setText(ovp::ToQString(code));
    namePicker_->Edit()->setText(ovp::ToQString(name));
}

void COrderBuy::SetPickerLists(std::vector<std::shared_ptr<const ov::Packet>> byName,
                               std::vector<std::shared_ptr<const ov::Packet>> recent)
{
    // Copied here and moved on the next line; the other way round the name picker would get an
    // empty list.
    namePicker_->stockList = byName;
    codePicker_->stockList = std::move(byName);
    codePicker_->recentList = std::move(recent);
}

void COrderBuy::SetPrice(int price)
{
    price_->setText(ov::Commas(price));
}

// One tick up for a positive direction, one down for any other. StepSpin uses it for the
// fixed-price hold value; the order price goes through StepOrderPrice instead.
std::int64_t COrderBuy::StepPrice(std::int64_t price, int direction) const
{
    // Without a stock a fund's 5 won.
    const int market = stock_ ? static_cast<int>(stock_->GetTagInt64(ov::tag::MARKET, 0)) : 0;
    const int etf = stock_ ? static_cast<int>(stock_->GetTagInt64(ov::tag::ETFGUBUN, 0)) : 1;
    // The tick functions are given an int. Limiting the value before the cast keeps a number above
    // 2,147,483,647 from turning into a wrong or negative price.
    const int at = static_cast<int>(std::clamp<std::int64_t>(price, 0, INT32_MAX));
    return direction > 0 ? ov::NextPriceUp(at, market, etf) : ov::NextPriceDown(at, market, etf);
}

// The amount in won that a default order should spend. With WP at 1 it is BJ percent of the
// buyable cash (BUYP 1) or of the estimated assets: 5,000,000 of assets and no BJ give 10 percent,
// 500,000. Otherwise it is the fixed WON, 100,000 when unset. Fractions of a won are cut off.
std::int64_t COrderBuy::DefaultAmount() const
{
    const ov::Packet s = screen_.Settings();
    if (s.GetTagInt64(ov::tag::WP, 0) == 1) {
        const OrderEntryAmounts a = account_.Amounts();
        const std::int64_t base = s.GetTagInt64(ov::tag::BUYP, 0) == 1 ? a.buyable : a.estimatedAssets;
        return static_cast<std::int64_t>(static_cast<double>(base) *
                                         static_cast<double>(s.GetTagInt64(ov::tag::BJ, 10)) / 100.0);
    }
    return s.GetTagInt64(ov::tag::WON, 100000);
}

// With reload false only the record and the trading records change and the user's entries stay;
// with reload true the whole form is filled anew. A null stock just drops the record; emptying the
// fields is the work of ClearStock.
void COrderBuy::SetData(std::shared_ptr<const ov::Packet> stock, bool reload)
{
    stock_ = std::move(stock);
    if (!stock_)
        return;
    ReadTradingRecords(account_, stock_.get(), autoRecord_, closeRecord_);
    update();
    if (!reload)
        return;
    // The kept credit quantity and any waiting query belonged to the last load.
    order_.Reset();
    std::u16string rate = stock_->GetTag(ov::tag::ET_SJKRATE);
    if (rate.empty())
        rate = u"100";
    // The margin rate's button shows the rate; a stock that allows no credit keeps to cash.
    margin_->SetText(ovp::ToQString(rate));
    // A missing rate counts as 100 and so rules out credit. Switching to cash comes with disabling
    // the box, or a credit choice made for the previous stock would stay checked with no way to
    // click it off. For other rates the user's present choice is kept.
    if (rate == u"100") {
        SelectCash(true);
        credit_->setEnabled(false);
    } else {
        credit_->setEnabled(true);
    }
    const OrderEntryQuote q = screen_.Quote();
    price_->setText(ov::Commas(q.price));
    const ov::Packet s = screen_.Settings();
    // Parsed and printed again so the field has one decimal whatever the setting's form: the
    // default 3 shows as 3.0 and the default -3 as -3.0.
    target_->setText(Fixed("%.1f", ov::ParseDouble(s.GetTag(ov::tag::TARGET, u"3"))));
    stop_->setText(Fixed("%.1f", ov::ParseDouble(s.GetTag(ov::tag::CUT, u"-3"))));
    // Back to a limit order only while the hub knows the state of the stock's market.
    if (stocks_.MarketHasStatus(static_cast<int>(stock_->GetTagInt64(ov::tag::MARKET, 0)))) {
        priceType_->SetCurSelRedraw(0);
        market_->SetCheck(false);
        price_->EnableEdit(true);
    }
    // Whole shares only, rounded down: 100,000 won at a quote of 7,000 gives 14. The test on the
    // price also guards the division while no quote has arrived.
    const std::int64_t amount = DefaultAmount();
    if (amount > 0 && q.price > 0)
        qty_->SetInt64(amount / q.price);
    else
        qty_->setText(QStringLiteral("0"));
    // The setting counts hold types from 1 and the list counts rows from 0; the clamp keeps an odd
    // setting within the rows 0 to 7.
    holdType_->SetCurSelRedraw(static_cast<int>(std::clamp<std::int64_t>(s.GetTagInt64(ov::tag::HOLDTP, 1), 1, 8)) - 1);
    // Has to come last: it derives the hold value from the target, the market box and the price,
    // which were all set above.
    OnHoldTypeChange();
}

// Keeps the two boxes opposite to each other and the order button's colour and caption in step
// with them. Inputs() reads only the credit box, so setting one box without this method would let
// the button and the order disagree.
void COrderBuy::SelectCash(bool cash)
{
    cash_->SetCheck(cash);
    credit_->SetCheck(!cash);
    orderButton_->backColor = cash ? QColor(241, 21, 84) : ov::colors::kFall;
    orderButton_->borderColor = cash ? QColor(140, 11, 48) : ov::colors::kFallText;
    orderButton_->SetText(cash ? QStringLiteral("매수") : QStringLiteral("신용매수"));
}

// Rows 1, 3, 4 and 6 take no price: the field shows 0 and is locked. Any other row unlocks it and
// puts in the current quote, so a price typed earlier is lost. Only row 1 goes together with the
// market box.
void COrderBuy::OnPriceTypeChange()
{
    const int row = priceType_->currentIndex();
    const bool noPrice = row == 1 || row == 3 || row == 4 || row == 6;
    if (noPrice) {
        price_->EnableEdit(false);
        price_->setText(QStringLiteral("0"));
    } else {
        price_->EnableEdit(true);
        price_->setText(ov::Commas(screen_.Quote().price));
    }
    market_->SetCheck(row == 1);
}

// The counterpart of OnPriceTypeChange, from the box to the list. Checking selects row 1,
// unchecking goes back to row 0, and the price field is locked or refilled here in the same way.
void COrderBuy::OnMarketBox()
{
    if (market_->GetCheck()) {
        priceType_->SetCurSelRedraw(1);
        price_->EnableEdit(false);
        price_->setText(QStringLiteral("0"));
    } else {
        priceType_->SetCurSelRedraw(0);
        price_->EnableEdit(true);
        price_->setText(ov::Commas(screen_.Quote().price));
    }
}

// Fills and locks the hold value to suit the chosen type. Types count from 1, hence the row plus
// 1. Types that are neither a percentage nor a fixed price take no value: the field shows a dash,
// is locked and loses its spin arrows.
void COrderBuy::OnHoldTypeChange()
{
    const int type = holdType_->currentIndex() + 1;
    const ov::Packet s = screen_.Settings();
    if (ov::IsPercentHold(type)) {
        hold_->EnableEdit(true);
        // A percentage starts as the negated target, so a target of 3.0 gives -3.00. The setting's
        // own value replaces it only if the setting is itself of a percent type and its value is
        // below 0 after rounding; a saved -1.5 then shows as -1.50.
        double v = -ov::ParseDouble(ovp::FromQString(target_->text()));
        const std::int64_t setType = s.GetTagInt64(ov::tag::HOLDTP, 1);
        const double setValue = ov::ParseDouble(s.GetTag(ov::tag::HOLDV, u"0"));
        if (ov::IsPercentHold(setType) && Round2(setValue) < 0)
            v = setValue;
        hold_->setText(Fixed("%.2f", Round2(v)));
    } else if (ov::IsFixedPriceHold(type)) {
        hold_->EnableEdit(true);
        // With the market box checked the price field holds 0, so the best offer serves as the
        // starting price instead.
        const std::int64_t v = market_->GetCheck() ? (screen_.Quote().bestOffer) : price_->GetInt64();
        hold_->setText(ov::Commas(v));
    } else {
        hold_->EnableEdit(false);
        hold_->setText(QStringLiteral("-"));
    }
    holdSpin_->setVisible(ov::IsPercentHold(type) || ov::IsFixedPriceHold(type));
}

// Here d is both direction and factor: 1 for up and -1 for down move the percentages by one step.
// Each case reads the present text again, so a value typed by hand is the starting point.
void COrderBuy::StepSpin(int id, int d)
{
    switch (id) {
    case 121:
        qty_->SetInt64(StepQuantity(qty_->GetInt64(), d));
        break;
    case 122: {
        // A market order has no price to move, and without a stock there is no record for
        // StepOrderPrice to work from.
        if (market_->GetCheck() || !stock_)
            return;
        const std::int64_t p = std::min(price_->GetInt64(), kMaxOrderPrice);
        const std::int64_t quote = screen_.Quote().price;
        if (p == 0) {
            // An empty price first takes the quote; the step starts from there.
            price_->SetInt64(quote);
            if (quote == 0)
                return;
        }
        // One source for the stock: the panel's own.
        price_->SetInt64(StepOrderPrice(*stock_, p, quote, d));
        break;
    }
    case 123:
        // Steps of 0.5 that stop at 0.5, so the target stays above 0: 3.0 goes up to 3.5, while
        // 0.5 going down would be 0.0 and stays 0.5.
        target_->setText(
            Fixed("%0.1f", std::max(0.5, Round2(ov::ParseDouble(ovp::FromQString(target_->text()))) + 0.5 * d)));
        break;
    case 124:
        // The mirror of the target: the cut stays at -0.5 or lower. -3.0 going down becomes -3.5,
        // while -0.5 going up would be 0.0 and stays -0.5.
        stop_->setText(
            Fixed("%0.1f", std::min(-0.5, Round2(ov::ParseDouble(ovp::FromQString(stop_->text()))) + 0.5 * d)));
        break;
    case 128: {
        const int type = holdType_->currentIndex() + 1;
        if (ov::IsPercentHold(type)) {
            // Compared after rounding to two decimals: the parse's nudge must not make -0.1 + 0.1
            // a value below 0.
            double v = Round2(Round2(ov::ParseDouble(ovp::FromQString(hold_->text()))) + 0.1 * d);
            // The percentage must stay negative. From -0.1 a step up gives 0, which is put back to
            // -0.1; from -0.2 it gives -0.1, which passes unchanged.
            if (v >= -0.005)
                v = -0.1;
            hold_->setText(Fixed("%.2f", v));
        } else if (ov::IsFixedPriceHold(type)) {
            const std::int64_t v = hold_->GetInt64();
            hold_->setText(ov::Commas(StepPrice(v, d)));
        }
        break;
    }
    default:
        break;
    }
}

// Texts are passed on as typed, without parsing, and the two rows count from 0. order_ judges
// them, so nothing is rejected here.
BuyInputs COrderBuy::Inputs() const
{
    BuyInputs in;
    in.priceText = ovp::FromQString(price_->text());
    in.qtyText = ovp::FromQString(qty_->text());
    in.priceTypeRow = priceType_->currentIndex();
    in.credit = credit_->GetCheck();
    in.marketBox = market_->GetCheck();
    in.priceEnabled = price_->isEnabled();
    in.targetText = ovp::FromQString(target_->text());
    in.cutText = ovp::FromQString(stop_->text());
    in.holdText = ovp::FromQString(hold_->text());
    in.holdTypeRow = holdType_->currentIndex();
    return in;
}

// The code comes from the panel's stock, not from the picker, and is empty without one. holdType
// is the list's row, counted from 0.
BuyPanelInputs COrderBuy::Snapshot() const
{
    BuyPanelInputs s;
    s.visible = isVisible();
    s.code = stock_ ? stock_->GetTag(ov::tag::SHCODE) : std::u16string();
    s.price = ovp::FromQString(price_->text());
    s.quantity = ovp::FromQString(qty_->text());
    s.target = ovp::FromQString(target_->text());
    s.stop = ovp::FromQString(stop_->text());
    s.holdValue = ovp::FromQString(hold_->text());
    s.credit = credit_->GetCheck();
    s.holdType = holdType_->currentIndex();
    return s;
}

// The context holds a pointer to settings_ and a callback into this panel. Fill settings_ first,
// and do not keep the context beyond the panel's life.
BuyContext COrderBuy::Context() const
{
    BuyContext ctx;
    ctx.stock = stock_;
    const OrderEntryQuote q = screen_.Quote();
    ctx.currentPrice = q.price;
    ctx.bestOffer = q.bestOffer;
    const OrderEntryAmounts a = account_.Amounts();
    ctx.buyable = a.buyable;
    ctx.tradeDate = a.tradeDate;
    ctx.settings = &settings_;
    ctx.holds = [this](std::u16string_view code, bool credit) { return account_.Holds(code, credit); };
    return ctx;
}

// Carries out the one step order_ decided on. The decision is made in order_; this is where
// popups, fields and the engine are touched.
void COrderBuy::Carry(const BuyStep& step)
{
    switch (step.kind) {
    case BuyStep::Kind::None:
        return;
    case BuyStep::Kind::Message: {
        ov::Packet p(step.box == BuyStep::Box::Ok ? ov::kind::kConfirmOnly : ov::kind::kPlain);
        p.SetFreeTag(ov::tag::MSG, step.text);
        p.SetFreeTag(ov::tag::TIT, step.title);
        popups_.Message(p, this);
        // After the message the field at fault gets the focus with its text selected, so the next
        // key replaces the refused value. Other messages leave the focus alone.
        ov::COVEdit* focus = step.focus == BuyStep::Focus::Price      ? price_
                             : step.focus == BuyStep::Focus::Quantity ? qty_
                                                                      : nullptr;
        if (focus) {
            focus->setFocus();
            focus->selectAll();
        }
        return;
    }
    case BuyStep::Kind::Quantity:
        qty_->setText(ovp::ToQString(step.text));
        return;
    // Both are sent the same way; telling a query from an order is left to order_.
    case BuyStep::Kind::Query:
    case BuyStep::Kind::Send:
        account_.SendEngine(step.packet);
        return;
    case BuyStep::Kind::Confirm: {
        // The step is const, and the accepted order is moved into ConfirmAccepted below, so a copy
        // is needed.
        ov::Packet order = step.packet;
        int result = 0;
        {
            // The inner block destroys the popup before anything is sent. Its own messages are
            // shown through popups_ with this panel as parent.
            CPopBuyConfirm popup(settings_, [this](const std::u16string& text) {
                ov::Packet p(ov::kind::kConfirmOnly);
                p.SetFreeTag(ov::tag::MSG, text);
                popups_.Message(p, this);
            });
            // Set just for the time the popup is up, so order_ can tell when a call reaches it
            // during the confirmation. It must be cleared again before going on.
            order_.confirming = true;
            result = popup.DoModalPacket(order, this, false);
            order_.confirming = false;
        }
        // Only a result of 1 sends the order; any other way of closing the popup drops it.
        if (result == 1)
            account_.SendEngine(BuyOrder::ConfirmAccepted(std::move(order)));
        return;
    }
    }
}

// Forgets the stock with all that belongs to it, the state kept in order_ included. The code
// picker's text stays, as do the target, stop and hold fields. The repaint is needed because the
// holding area is drawn from the dropped records.
void COrderBuy::ClearStock()
{
    stock_.reset();
    autoRecord_.reset();
    closeRecord_.reset();
    order_.Reset();
    namePicker_->Edit()->clear();
    price_->setText(QStringLiteral("0"));
    qty_->setText(QStringLiteral("0"));
    update();
}

bool COrderBuy::StockShown()
{
    return PanelStockShown(this, stocks_, popups_, codePicker_, namePicker_, stock_.get(), [this] { ClearStock(); });
}

void COrderBuy::OnOrder()
{
    // An order goes only for the stock the pickers show, never for one the panel held before.
    if (!StockShown())
        return;
    // Read now, so the order follows the settings in force at the click. It is kept in a member
    // because the context points to it and the confirm popup opened by Carry is given it as well.
    settings_ = screen_.Settings();
    Carry(order_.OnOrder(Inputs(), Context()));
}

void COrderBuy::QueryOrderableQty()
{
    settings_ = screen_.Settings();
    Carry(order_.QueryOrderableQty(Inputs(), Context(), false));
}

// The step is carried out before the rerun, so a quantity it writes is already in the field when
// OnOrder reads the inputs again. The rerun starts from the beginning, with the check of the shown
// stock and fresh settings.
void COrderBuy::OnOrderableAnswer(const ov::Packet& answer)
{
    settings_ = screen_.Settings();
    const BuyOrder::Answer a = order_.OnOrderableAnswer(answer, Inputs(), Context());
    Carry(a.step);
    if (a.rerun)
        OnOrder();
}

// The popup returns a unit in EA and a number in VV. JU is a count of shares taken as it is, BJ is
// a percentage of the account, and any other unit is an amount in won to divide by the price. A
// result other than 1 leaves the quantity alone.
void COrderBuy::RunQuantityPicker()
{
    ov::Packet p(ov::kind::kPlain);
    if (RunQuantityPopup(this, qtyPicker_, p) != 1)
        return;
    const std::u16string unit = p.GetTag(ov::tag::EA);
    const std::int64_t vv = p.GetTagInt64(ov::tag::VV, 0);
    if (unit == u"JU") {
        qty_->setText(ovp::ToQString(p.GetTag(ov::tag::VV)));
        return;
    }
    const std::int64_t price = price_->GetInt64();
    if (unit == u"BJ") {
        const ov::Packet s = screen_.Settings();
        const OrderEntryAmounts a = account_.Amounts();
        // The same choice of base as in DefaultAmount, so a percentage means the same for the
        // picker and for the default quantity.
        const std::int64_t base = s.GetTagInt64(ov::tag::BUYP, 0) == 1 ? a.buyable : a.estimatedAssets;
        if (base == 0) {
            qty_->setText(QStringLiteral("0"));
            return;
        }
        std::int64_t cash = a.buyable;
        // On credit the cash reaches further by the part the margin rate leaves open: at a rate of
        // 40, cash of 1,000,000 counts as 1,600,000.
        if (credit_->GetCheck() && stock_) {
            const std::int64_t rate = stock_->GetTagInt64(ov::tag::ET_SJKRATE, 100);
            cash += static_cast<std::int64_t>(static_cast<double>(cash * (100 - rate)) / 100.0);
        }
        // Without a price in the field, as for a market order, the stock's UPLMTPRICE is used. If
        // that is missing too there is nothing to divide by and the quantity stays.
        const std::int64_t at = price > 0 ? price : (stock_ ? stock_->GetTagInt64(ov::tag::UPLMTPRICE, 0) : 0);
        if (at <= 0)
            return;
        // The share of the base is limited by what the cash can pay. 10 percent of 10,000,000 at
        // 50,000 is 20 shares, but cash of 600,000 pays for only 12, so 12 is entered.
        const auto byShare = static_cast<std::int64_t>(static_cast<double>(vv) / 100.0 * static_cast<double>(base) /
                                                       static_cast<double>(at));
        qty_->SetInt64(std::min(byShare, cash / at));
        return;
    }
    if (price <= 0)
        return;
    // An amount in won buys whole shares, rounded down: 1,000,000 at 7,000 gives 142. A price of 0
    // was turned away above, which guards this division.
    qty_->setText(ovp::ToQString(ov::FormatNumberWithCommas(vv / price, true)));
}

void COrderBuy::RunPricePicker()
{
    if (!stock_)
        return;
    // An empty result means no price was chosen, and the field keeps its value.
    if (const auto price = RunPricePopup(this, pricePicker_, u"매수가선택", *stock_, screen_.Quote().price))
        price_->setText(ov::Commas(*price));
}

// The one place where a click's id becomes an action. Ids without a case, such as the margin rate
// button's, do nothing.
void COrderBuy::OnCommand(int id)
{
    switch (id) {
    case kQtyPicker:
        RunQuantityPicker();
        break;
    case kOrderable:
        QueryOrderableQty();
        break;
    case kPricePicker:
        RunPricePicker();
        break;
    case kAutoBuy:
    case kAutoTrade:
        // Posted rather than sent: the click handler returns before the main view acts on it. The
        // two buttons share this message.
        ovp::PostMessage(screen_.MainView(), ov::link::UM_OPEN_AUTOTRADE, 0, 0);
        break;
    case kStrategy:
        ovp::PostMessage(screen_.MainView(), ov::link::UM_OPEN_STRATEGY, 0, 0);
        break;
    case kCloseTrade:
        ovp::PostMessage(screen_.MainView(), ov::link::UM_OPEN_CLOSE_TRADE, 0, 0);
        break;
    case kOrder:
        OnOrder();
        break;
    case kMarketBox:
        OnMarketBox();
        break;
    // Goes through SelectCash whatever the click did to the box, so clicking the box that is
    // already checked cannot leave both unchecked.
    case kCash:
        SelectCash(true);
        break;
    case kCredit:
        SelectCash(false);
        break;
    // Adds one default amount's worth of shares to the quantity: with 14 in the field, 100,000 won
    // at 7,000 makes it 28. Without an amount or a quote nothing changes.
    case kAddAmount: {
        const std::int64_t amount = DefaultAmount();
        const std::int64_t price = screen_.Quote().price;
        if (amount > 0 && price > 0)
            qty_->SetInt64(
                std::min(std::clamp<std::int64_t>(qty_->GetInt64(), 0, kMaxOrderQty) + amount / price, kMaxOrderQty));
        break;
    }
    default:
        break;
    }
}

// The message handling lives in PanelWindowProc. This panel supplies its own parts: OnCommand for
// the clicks and the base class's WindowProc as the last callback.
ovp::LRESULT COrderBuy::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return PanelWindowProc(
        this, handle(), stocks_, screen_, popups_, codePicker_, [this](int id) { OnCommand(id); }, msg, wParam, lParam,
        [&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void COrderBuy::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBuyPanel);
    const QColor labelFill(247, 231, 231);
    PaintPanelLabels(p, labelFill, {"종목명", "종류", "수량", "가격"});
    PaintPanelLabels(p, labelFill, {"목표가", "보유선"}, QPoint(5, 139));
    PaintPanelLabels(p, labelFill, {"손절가"}, QPoint(136, 139));
    // What the fields hold as an order would read them; nothing for what it would refuse.
    const std::optional<std::int64_t> amount =
        PreviewAmount(ovp::FromQString(qty_->text()), ovp::FromQString(price_->text()));
    p.setPen(QColor(0, 0, 255));
    if (amount)
        p.drawText(PanelRect(65, 120, 156, 135), Qt::AlignRight | Qt::AlignVCenter,
                   ovp::ToQString(ov::FormatNumberWithCommas(*amount, true)));
    p.setPen(QColor(132, 132, 132));
    p.setBrush(Qt::NoBrush);
    p.drawRect(codePicker_->geometry().adjusted(-1, -1, 0, 0));
    // The frame reaches 23 to the left to take in the margin rate button, which sits between the
    // two pickers.
    p.drawRect(namePicker_->geometry().adjusted(-23, -1, 0, 0));
    // The extra 20 on the right puts the spin arrows inside the same frame as their edit.
    for (ov::COVEdit* e : {qty_, price_, target_, stop_, hold_})
        p.drawRect(e->geometry().adjusted(-1, -1, 20, 0));
    p.fillRect(HoldInfoRect(this), QColor(251, 236, 237));
    p.fillRect(PanelRect(10, 230, 68, 249), QColor(241, 241, 241));
    p.setPen(QColor(50, 50, 50));
    p.drawText(PanelRect(10, 230, 68, 249), Qt::AlignCenter, QStringLiteral("보유정보"));
    DrawHoldInfo(p);
}

// For changes in the account while the user is typing: it rereads the trading records and repaints
// only the lower area, leaving the entry fields alone. The holding itself is looked up during that
// paint.
void COrderBuy::RefreshHoldInfo()
{
    if (!stock_)
        return;
    ReadTradingRecords(account_, stock_.get(), autoRecord_, closeRecord_);
    update(HoldInfoRect(this));
}

void COrderBuy::DrawHoldInfo(QPainter& p)
{
    // The live holding of the page's stock, never the view's old copy or another stock's.
    const std::optional<CJanData> h = PanelHolding(screen_, account_, stock_.get());
    p.setPen(QColor(50, 50, 50));
    // Draws one text 19 high with a thin divider at its right edge. It leaves the pen grey, so
    // each call sets its own text colour first.
    auto cell = [&](int x, int y, int w, const QString& text, const QColor& colour = QColor(50, 50, 50),
                    int align = Qt::AlignCenter) {
        const QRect r(x, y, w, 19);
        p.setPen(colour);
        p.drawText(r, align | Qt::AlignVCenter, text);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(r.right(), r.top() + 3, r.right(), r.bottom() - 3);
    };
    // Drawn before the test for a holding, because these rows come from the trading records and
    // can have content without one.
    DrawTradingRows(cell, autoRecord_, closeRecord_);
    if (!h) {
        cell(73, 230, 60, QStringLiteral("-"));
        return;
    }
    cell(73, 230, 60, ov::Commas(h->qty) + QStringLiteral("주"));
    cell(141, 230, 60, ov::Commas(h->avgPrice) + QStringLiteral("원"));
    // The rate may be unavailable; a dash then takes its place rather than a misleading 0.
    if (const std::optional<double> rate = HoldingRate(*h, screen_)) {
        cell(209, 230, 60, ovp::ToQString(ov::FormatProfitRate(*rate)) + QStringLiteral("%"),
             ov::colors::SignColor(ov::colors::MoveOf(*rate), ov::colors::kFormRates));
    } else {
        cell(209, 230, 60, QStringLiteral("-"));
    }
    // The target, stop and hold line are shown only for a holding with a strategy number above 0.
    if (h->strategyNo > 0) {
        // When only the hold line applies, target and stop show a dash instead of figures.
        // Otherwise the target appears without its sign and the stop with it.
        const bool lineOnly = h->holdLineOnly == 1;
        cell(73, 260, 86,
             lineOnly ? QStringLiteral("목표가: -")
                      : QStringLiteral("목표가: ") + Fixed("%.2f", std::fabs(h->targetPct)) + "%",
             QColor(50, 50, 50), Qt::AlignLeft);
        cell(169, 260, 86,
             lineOnly ? QStringLiteral("손절가: -") : QStringLiteral("손절가: ") + Fixed("%.2f", h->stopPct) + "%",
             QColor(50, 50, 50), Qt::AlignLeft);
        QString line;
        const int t = h->holdType;
        // The type carries two facts: a value above kFixedPrice adds the prefix, and HoldWay
        // reduces it to the way the switch tells apart. A way without a case leaves the text after
        // the label empty, prefix included.
        const QString full = t > ov::ToInt(ov::HoldKind::kFixedPrice) ? QStringLiteral("(완)") : QString();
        switch (static_cast<ov::HoldKind>(ov::HoldWay(t))) {
        case ov::HoldKind::kStepped:
            line = full + QStringLiteral("자동설정");
            break;
        case ov::HoldKind::kOnePercent:
            line = full + QStringLiteral("목표가보유선");
            break;
        case ov::HoldKind::kPercent:
            line = full + QStringLiteral("최고가대비 ") + Fixed("%.2f", h->holdPct) + "%";
            break;
        case ov::HoldKind::kFixedPrice:
            line = full + QStringLiteral("고정 ") + ov::Commas(h->holdPrice);
            break;
        default:
            break;
        }
        cell(73, 284, 176, QStringLiteral("보유선: ") + line, QColor(50, 50, 50), Qt::AlignLeft);
    }
}

}  // namespace ovui
