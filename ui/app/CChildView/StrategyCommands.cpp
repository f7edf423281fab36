/*
 * Turns menu commands and posted messages into strategy packets for the engine. OnCommand and
 * Route lead to the same few openers, which find the stock or holding and then run one modal
 * popup. A registration or deletion works on a single packet: a cmd function fills it, the popup
 * hands it back with the user's answer, and a result of 1 lets it go on to the engine.
 * Registrations and deletions share registrationOpen_, so while one of them runs, another returns
 * without doing anything.
 */
#include "ui/app/CChildView/StrategyCommands.h"

#include <variant>

#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "common/ui/grid/GridActions.h"
#include "platform/window/TypedMessage.h"
#include "ui/app/CChildView/StrategyPackets.h"
#include "ui/app/CChildView/ViewMessages.h"

namespace ovui {
namespace {

// The book menu's entries at a right-clicked price.
constexpr int kCmdAlarmPrice = 32800;
constexpr int kCmdTargetPrice = 32802;
constexpr int kCmdHoldPrice = 32804;
constexpr int kCmdStopPrice = 32806;
constexpr int kCmdStrategy = 32808;

// Marks a registration popup open for the length of one request; false when one is open.
class OnePopup {
public:
    // mine_ takes the flag's old value before the body sets it. If the flag was already true,
    // mine_ is false and the destructor leaves the flag alone, so a dropped second request can't
    // unlock the popup that is still open.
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

// Ids not listed here go to the book menu, whose result tells the caller whether the command was
// handled. A listed id returns true even when nothing opened.
bool StrategyCommands::OnCommand(int id)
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
    case g::ID_AUTO_TRADE: {
        const StockAt at = program_.ContextStock();
        OpenAutoTradePopup(at.code, at.price);
        return true;
    }
    case g::ID_CLOSE_TRADE: {
        const StockAt at = program_.ContextStock();
        OpenClosingTradePopup(at.code, at.price);
        return true;
    }
    case g::ID_STRATEGY_DELETE:
    case g::ID_AUTO_DELETE:
    case g::ID_CLOSE_DELETE:
        DeleteStrategy(id);
        return true;
    default:
        return OnBookCommand(id);
    }
}

void StrategyCommands::Route(ovp::MessageRouter& r)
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
                         OpenAutoTradePopup(row->master->GetTag(ov::tag::SHCODE),
                                            static_cast<int>(row->master->GetTagInt64(ov::tag::CPRC, 0)));
                     }
                 })
        .On<msg::OpenCloseTrade>([this](ovp::WPARAM, ovp::LPARAM) { OpenBookStockPopup(PopupKind::ClosingTrade); });
}

bool StrategyCommands::OnBookCommand(int id)
{
    // Posted rather than called, so the popup's modal loop starts from a later message, after this
    // command has returned. Route's OpenStrategy handler picks it up.
    if (id == kCmdStrategy) {
        ovp::Post<msg::OpenStrategy>(popups_.View(), 0, 0);
        return true;
    }
    if (id != kCmdAlarmPrice && id != kCmdTargetPrice && id != kCmdHoldPrice && id != kCmdStopPrice)
        return false;
    const auto state = screen_.Book();
    if (!state)
        return true;
    if (id == kCmdAlarmPrice) {
        if (state->clickedPrice > 0)
            screen_.SetAlarm(state->code, state->clickedPrice);
        return true;
    }
    const auto current = screen_.Holding();
    if (!current)
        return true;
    const CJanData holding = *current;
    // The result is a refusal, a question to confirm first, or just a packet. Target and stop
    // lines carry no question and go out at once; a hold line is sent only when the answer is 1.
    cmd::BookLine line = id == kCmdTargetPrice ? cmd::TargetAtPrice(holding, *state)
                         : id == kCmdStopPrice ? cmd::StopAtPrice(holding, *state)
                                               : cmd::HoldAtPrice(holding, *state, program_.Settings());
    if (!line.refusal.empty()) {
        popups_.Message(line.refusal, cmd::kProductTitle, 1);
        return true;
    }
    if (!line.question.empty() && popups_.Message(line.question, line.questionTitle, 0) != 1)
        return true;
    if (line.packet)
        program_.SendToEngine(*line.packet);
    return true;
}

void StrategyCommands::OpenCurrentStrategy()
{
    // A sell strategy belongs to a holding: without one the user hears why nothing opens.
    const auto holding = screen_.Holding();
    if (!holding) {
        popups_.Message(cmd::kNoHoldingForStrategy, cmd::kProductTitle, 1);
        return;
    }
    OpenStrategyPopup(holding->code, holding->loanDate);
}

// Takes no OnePopup itself: the opener it calls does, and a guard held here would make that one
// refuse. The local state also keeps the code alive, since the opener holds it by reference
// through the modal loop.
void StrategyCommands::OpenBookStockPopup(PopupKind kind)
{
    const auto state = screen_.Book();
    if (!state)
        return;
    if (kind == PopupKind::AutoTrade)
        OpenAutoTradePopup(state->code, state->price);
    else
        OpenClosingTradePopup(state->code, state->price);
}

// The key is built once and used for the lookups before and after the popup, so the answer is
// judged against the same holding. A missing holding or stock master ends the request silently.
void StrategyCommands::OpenStrategyPopup(const std::u16string& code, int loanDate)
{
    OnePopup one(registrationOpen_);
    if (!one)
        return;
    const std::u16string key = BalanceKey(code, loanDate);
    const auto holding = program_.FindHolding(key);
    const auto master = program_.FindStock(code);
    if (!holding || !master)
        return;
    ov::Packet p = cmd::StrategyParams(*holding, *master, program_.ServerDate());
    if (popups_.RunPopup(PopupKind::Strategy, p) != 1)
        return;
    // The holding as it stands after the popup: sold meanwhile, nothing is sent.
    const auto now = program_.FindHolding(key);
    // StrategyAnswerSends may also mark the packet, so it has to run before the send.
    if (now && cmd::StrategyAnswerSends(p, *now))
        program_.SendToEngine(p);
}

void StrategyCommands::OpenAutoTradePopup(const std::u16string& code, int price)
{
    OnePopup one(registrationOpen_);
    if (!one)
        return;
    const auto master = program_.FindStock(code);
    if (!master)
        return;
    const auto book = screen_.Book();
    const auto bookMaster = book ? book->master : nullptr;
    // A record found here makes the request a change, none makes it an addition. The last argument
    // is the final fallback for the shown price, 0 without a book or its master.
    ov::Packet p = cmd::AutoTradeParams(code, price, program_.FindAutoTrade(code), screen_.BuyInputs(), *master,
                                        bookMaster ? bookMaster->GetTagInt64(ov::tag::KPRC, 0) : 0);
    if (popups_.RunPopup(PopupKind::AutoTrade, p) != 1)
        return;
    cmd::OrderBuyRange(p);
    program_.SendToEngine(p);
}

void StrategyCommands::OpenClosingTradePopup(const std::u16string& code, int price)
{
    OnePopup one(registrationOpen_);
    if (!one)
        return;
    const auto master = program_.FindStock(code);
    if (!master)
        return;
    ov::Packet p = cmd::CloseTradeParams(price, program_.FindCloseTrade(code), *master);
    if (popups_.RunPopup(PopupKind::ClosingTrade, p) == 1)
        program_.SendToEngine(p);
}

void StrategyCommands::DeleteStrategy(int command)
{
    namespace g = ov::grid;
    OnePopup one(registrationOpen_);
    if (!one)
        return;
    const auto book = screen_.Book();
    const auto state = book ? book : std::make_shared<const OrderBookState>();
    // A copy taken before the question, so both lookups of an automatic or close-price record use
    // one code even if the book moves to another stock meanwhile.
    const std::u16string code = state->code;
    // The record, looked up afresh each time it is read.
    const auto find = [&]() -> std::optional<std::variant<CJanData, CMMData>> {
        if (command == g::ID_STRATEGY_DELETE) {
            const auto holding = screen_.Holding();
            if (!holding)
                return std::nullopt;
            if (auto h = program_.FindHolding(holding->Key()))
                return *h;
        } else if (command == g::ID_AUTO_DELETE) {
            if (auto r = program_.FindAutoTrade(code))
                return *r;
        } else if (auto r = program_.FindCloseTrade(code)) {
            return *r;
        }
        return std::nullopt;
    };
    if (!find())
        return;
    const int idx = command == g::ID_STRATEGY_DELETE ? cmd::kSellStrategy
                    : command == g::ID_AUTO_DELETE   ? cmd::kAutoTrade
                                                     : cmd::kCloseTrade;
    ov::Packet p = cmd::DeletionQuestion(idx, state->master ? state->master->GetTag(ov::tag::HNAME) : std::u16string());
    if (popups_.Ask(p) != 1)
        return;
    const auto record = find();
    if (!record)
        return;
    // The variant separates a holding from the two strategy records, which share CMMData, so idx
    // has to tell those two apart. The deletion's fields are added to the confirmed question
    // packet, which already carries IDX. A holding whose strategy is gone by now sends nothing.
    if (const auto* h = std::get_if<CJanData>(&*record)) {
        if (!cmd::AddStrategyDeletion(p, *h))
            return;
    } else if (idx == cmd::kAutoTrade) {
        cmd::AddAutoTradeDeletion(p, code, std::get<CMMData>(*record));
    } else {
        cmd::AddCloseTradeDeletion(p, std::get<CMMData>(*record));
    }
    program_.SendToEngine(p);
}

}  // namespace ovui
