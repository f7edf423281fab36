#pragma once
// What the view's packets reach of the view and the program: its panes and windows, the hub, the
// main frame's relay session and the engine link's lists. Every call on the view's worker.
#include "ui/app/CChildView.h"
#include "ui/app/CChildView/ViewPackets.h"

namespace ovui {

class CChildView::PacketHost final : public ViewPackets::Host {
public:
    explicit PacketHost(CChildView& view) : view_(view) {}

    OrderBookSlot* Book() override;
    OrderEntrySlot* Entry() override;
    ChartSlot* Chart() override;
    BalanceSlot* Balance() override;
    ovp::Hwnd View() override;
    ovp::Hwnd AlarmBar() override;
    const ChartPopouts& Popouts() override;
    const TrainingWindows& Windows() override;
    const ov::HubView& Hub() override;
    void SetCurrentCode(const std::u16string& code) override;
    int ChartPage() override;
    bool HasRelay() override;
    bool SendToRelay(const ov::Packet& p) override;
    ov::ListKind ShownList() override;
    std::u16string Decode(const std::u16string& text) override;
    void Trace(const std::string& line) override;
    void Log(int level, const std::u16string& text) override;
    void SetGameMoney(std::int64_t money) override;
    void SendPracticeCodes() override;
    void ClearPracticeTrades() override;
    void AddPracticeTrade(const ov::Packet& trade) override;
    void SetPracticeRecords(std::vector<CMultiMM> records) override;

private:
    CChildView& view_;
};

}  // namespace ovui
