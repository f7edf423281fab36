#pragma once
// What the view's strategy commands may call, answered from the program: the engine link's
// records and sender, the hub's stocks, and the view's book, buy panel, holding, lists and
// popups. GUI thread, as the commands.
#include "ui/app/CChildView.h"
#include "ui/app/CChildView/StrategyCommands.h"

namespace ovui {

class CChildView::StrategyHost final : public StrategyCommands::Host {
public:
    explicit StrategyHost(CChildView& view) : view_(view) {}

    std::optional<CJanData> FindHolding(const std::u16string& key) override;
    std::optional<CMMData> FindAutoTrade(std::u16string_view code) override;
    std::optional<CMMData> FindCloseTrade(std::u16string_view code) override;
    void SendToEngine(const ov::Packet& p) override;
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) override;
    int ServerDate() override;
    StrategyCommands::StockAt ContextStock() override;
    std::shared_ptr<const OrderBookState> Book() override;
    BuyPanelInputs BuyInputs() override;
    std::optional<CJanData> Holding() override;
    const ov::Packet& Settings() override;
    void SetAlarm(const std::u16string& code, int price) override;
    int RunPopup(PopupKind kind, ov::Packet& p) override;
    int Ask(ov::Packet& question) override;
    int Message(std::u16string_view text, std::u16string_view title, int mode) override;
    ovp::Hwnd View() override;

private:
    CChildView& view_;
};

}  // namespace ovui
