// The main view's strategy commands: the registration popups of a holding's sell strategy, a
// stock's automatic trading and its close-price trading, and their deletions. The packets are
// built in StrategyPackets; here the records are looked up (copies, again after every modal
// loop, since the engine link replaces them meanwhile), the popups run and the results go to the
// engine. One registration popup at a time: a second request while one is open (a button clicked
// twice before the first popup showed) is dropped.
#include "common/ui/grid/GridActions.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CChildView/StrategyPackets.h"
#include "ui/app/COV2App.h"
#include "ui/app/UiMessages.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CPopMessageBox.h"

namespace ovui {
namespace {

std::optional<CJanData> FindHolding(CEngineLink& link, const std::u16string& key)
{
    const auto balances = link.Balances();
    const auto it = balances.find(key);
    return it == balances.end() ? std::nullopt : std::optional(it->second);
}

std::optional<CMMData> FindAutoTrade(CEngineLink& link, std::u16string_view code)
{
    const auto records = link.AutoStrategies();
    const auto it = records.find(std::u16string(code));
    return it == records.end() ? std::nullopt : std::optional(it->second);
}

// Marks a registration popup open for the length of one request; false when one is open.
class OnePopup {
public:
    explicit OnePopup(bool& open) : open_(open), mine_(!open) { open_ = true; }
    ~OnePopup()
    {
        if (mine_)
            open_ = false;
    }
    explicit operator bool() const { return mine_; }

private:
    bool& open_;
    bool mine_;
};

}  // namespace

bool CChildView::OnStrategyCommand(int id)
{
    namespace g = ov::grid;
    switch (id) {
    case g::ID_STRATEGY_REGISTER:
        OpenCurrentStrategy();
        return true;
    case g::ID_AUTO_REGISTER:
        OpenBookStockPopup(PopupKind::AutoTrade);
        return true;
    case g::ID_CLOSE_REGISTER:
        OpenBookStockPopup(PopupKind::ClosingTrade);
        return true;
    case g::ID_AUTO_TRADE:
        OpenAutoTradePopup(app_.Hub().ContextCode(), app_.Hub().ContextPrice());
        return true;
    case g::ID_CLOSE_TRADE:
        OpenClosingTradePopup(app_.Hub().ContextCode(), app_.Hub().ContextPrice());
        return true;
    case g::ID_STRATEGY_DELETE:
    case g::ID_AUTO_DELETE:
    case g::ID_CLOSE_DELETE:
        DeleteStrategy(id);
        return true;
    default:
        return false;
    }
}

void CChildView::RouteStrategyMessages(ovp::MessageRouter& r)
{
    r.On<msg::OpenStrategy>([this](ovp::WPARAM, ovp::LPARAM) { OpenCurrentStrategy(); })
        .OnValue(ov::link::UM_OPEN_AUTOTRADE,
                 [this](ovp::WPARAM, ovp::LPARAM l) {
                     // A grid row's cell posts its stock (owned by the message); the buy panel
                     // posts nothing and means the order book's stock.
                     std::unique_ptr<ov::grid::GridMessage> row(reinterpret_cast<ov::grid::GridMessage*>(l));
                     if (!row) {
                         OpenBookStockPopup(PopupKind::AutoTrade);
                     } else if (row->master) {
                         OpenAutoTradePopup(row->master->GetTag("SHCODE"),
                                            static_cast<int>(row->master->GetTagInt64("CPRC", 0)));
                     }
                 })
        .On<msg::OpenCloseTrade>([this](ovp::WPARAM, ovp::LPARAM) { OpenBookStockPopup(PopupKind::ClosingTrade); });
}

void CChildView::OpenCurrentStrategy()
{
    if (holding_)
        OpenStrategyPopup(holding_->code, holding_->loanDate);
}

void CChildView::OpenBookStockPopup(PopupKind kind)
{
    const OrderBookSlot* book = OrderBook();
    if (!book)
        return;
    const auto state = book->State();
    if (kind == PopupKind::AutoTrade)
        OpenAutoTradePopup(state->code, state->price);
    else
        OpenClosingTradePopup(state->code, state->price);
}

void CChildView::OpenStrategyPopup(const std::u16string& code, int loanDate)
{
    OnePopup one(registrationOpen_);
    if (!one)
        return;
    CEngineLink& link = app_.Link();
    const std::u16string key = BalanceKey(code, loanDate);
    const auto holding = FindHolding(link, key);
    const auto master = app_.Hub().FindStock(code);
    if (!holding || !master)
        return;
    ov::Packet p = cmd::StrategyParams(*holding, *master, app_.Hub().ServerDate());
    if (app_.Seams().Run(PopupKind::Strategy, p, this) != 1)
        return;
    // The holding as it stands after the popup: sold meanwhile, nothing is sent.
    const auto now = FindHolding(link, key);
    if (now && cmd::StrategyAnswerSends(p, *now))
        link.SendPacket(p);
}

void CChildView::OpenAutoTradePopup(const std::u16string& code, int price)
{
    OnePopup one(registrationOpen_);
    if (!one)
        return;
    const auto master = app_.Hub().FindStock(code);
    if (!master)
        return;
    const OrderEntrySlot* entry = OrderEntry();
    const OrderBookSlot* book = OrderBook();
    const auto bookMaster = book ? book->State()->master : nullptr;
    ov::Packet p = cmd::AutoTradeParams(code, price, FindAutoTrade(app_.Link(), code),
                                        entry ? entry->BuyInputs() : BuyPanelInputs{}, *master,
                                        bookMaster ? bookMaster->GetTagInt64("KPRC", 0) : 0);
    if (app_.Seams().Run(PopupKind::AutoTrade, p, this) != 1)
        return;
    cmd::OrderBuyRange(p);
    app_.Link().SendPacket(p);
}

void CChildView::OpenClosingTradePopup(const std::u16string& code, int price)
{
    OnePopup one(registrationOpen_);
    if (!one)
        return;
    const auto master = app_.Hub().FindStock(code);
    if (!master)
        return;
    ov::Packet p = cmd::CloseTradeParams(price, app_.Link().FindJonga(code), *master);
    if (app_.Seams().Run(PopupKind::ClosingTrade, p, this) == 1)
        app_.Link().SendPacket(p);
}

void CChildView::DeleteStrategy(int command)
{
    namespace g = ov::grid;
    OnePopup one(registrationOpen_);
    if (!one)
        return;
    CEngineLink& link = app_.Link();
    const OrderBookSlot* book = OrderBook();
    const auto state = book ? book->State() : std::make_shared<const OrderBookState>();
    const std::u16string code = state->code;
    // The record, looked up afresh each time it is read.
    const auto find = [&]() -> std::optional<std::variant<CJanData, CMMData>> {
        if (command == g::ID_STRATEGY_DELETE) {
            if (!holding_)
                return std::nullopt;
            if (auto h = FindHolding(link, holding_->Key()))
                return *h;
        } else if (command == g::ID_AUTO_DELETE) {
            if (auto r = FindAutoTrade(link, code))
                return *r;
        } else if (auto r = link.FindJonga(code)) {
            return *r;
        }
        return std::nullopt;
    };
    if (!find())
        return;
    const int idx = command == g::ID_STRATEGY_DELETE ? cmd::kSellStrategy
                    : command == g::ID_AUTO_DELETE   ? cmd::kAutoTrade
                                                     : cmd::kCloseTrade;
    ov::Packet p = cmd::DeletionQuestion(idx, state->master ? state->master->GetTag("HNAME") : std::u16string());
    CPopMessageBox box;
    if (box.RunModal(p, this) != 1)
        return;
    const auto record = find();
    if (!record)
        return;
    if (const auto* h = std::get_if<CJanData>(&*record)) {
        if (!cmd::AddStrategyDeletion(p, *h))
            return;
    } else if (idx == cmd::kAutoTrade) {
        cmd::AddAutoTradeDeletion(p, code, std::get<CMMData>(*record));
    } else {
        cmd::AddCloseTradeDeletion(p, std::get<CMMData>(*record));
    }
    link.SendPacket(p);
}

}  // namespace ovui
