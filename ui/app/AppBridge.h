#pragma once
// What the data hub and the engine link ask of the program, answered by posting to the main frame
// and the main view (never by touching a widget): both call in from their own threads with none
// of their locks held. The window handles are set once the frame exists and cleared before it
// goes; until then the notices are dropped. What the engine's answers tell the balance pane and
// the order-entry container goes to their windows once the frame names them (at the engine
// attach); while a pane is not there the notice is only traced.
#include <mutex>

#include "platform/window/Hwnd.h"
#include "ui/core/hub/HubWindows.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/ChangedRecords.h"

namespace ovui {

class COV2App;

class AppBridge final : public HubWindows, public CEngineLink::Host, public CEngineLink::Windows {
public:
    explicit AppBridge(COV2App& app) : app_(app) {}

    void SetWindows(ovp::Hwnd frame, ovp::Hwnd view);
    // The stock-list pane, told of logins, completed lists and reloaded watch-list groups.
    void SetStockList(ovp::Hwnd list);
    ovp::Hwnd Frame() const;
    ovp::Hwnd View() const;
    ovp::Hwnd StockList() const;
    // The balance pane and the order-entry container the link's answers reach (empty: none).
    void SetLinkTargets(ovp::Hwnd balance, ovp::Hwnd orderEntry);
    // The balance pane's changed records waiting for it (GUI thread, after UmBalanceRecords).
    std::vector<ChangedRecords::Key> TakeChangedRecords() { return changedRecords_.Take(); }
    // The stock list's stocks whose quote or strip changed (GUI thread, after UmStockListQuotes).
    std::vector<ChangedRecords::Key> TakeChangedQuotes() { return changedQuotes_.Take(); }

    // --- HubWindows ---
    void LoginRefused() override;
    void LoginDone(int firstLogin) override;
    void QuoteChanged(const std::u16string& code) override;
    void AlarmReached(std::unique_ptr<ov::Packet> notice) override;
    void FavoritesChanged(bool) override;
    void AlarmsChanged(bool) override;
    void CategoryComplete(int end) override;
    void FavoritesReloaded() override;
    void PxrChanged(const std::u16string& code) override;
    std::u16string DecodeData(const std::u16string& text) override;
    void Pause(std::chrono::milliseconds d) override;

    // --- both ---
    void Log(int level, const std::u16string& text) override;

    // --- CEngineLink::Host ---
    void ShowMissingProgram() override;
    void ShowEngineNotStarted() override;
    void EngineAttached() override;
    void EngineLost() override;
    void OrderNotSent(const ov::Packet& packet) override;

    // --- CEngineLink::Windows ---
    void EngineRetry() override;
    void EngineReady() override;
    void Notify(std::unique_ptr<ov::Packet> notice) override;
    void BalanceListClear() override;
    void ListChanged(ov::ListKind list, bool balancePane, bool mainView) override;
    void RecordChanged(ov::PacketKind kind, const std::u16string& key) override;
    void QuotesRefreshed() override;
    void OrderQuantity(std::unique_ptr<ov::Packet> answer) override;
    void LogAndSend(int level, const std::u16string& text) override;

private:
    ovp::Hwnd Balance() const;  // the balance pane when it is a live window
    void ListOfCategoryChanged(ov::Category category, bool categoryShown);

    COV2App& app_;
    mutable std::mutex lock_;
    ovp::Hwnd frame_{};
    ovp::Hwnd view_{};
    ovp::Hwnd stockList_{};
    ovp::Hwnd balance_{};
    ovp::Hwnd orderEntry_{};
    void StockChanged(int kind, const std::u16string& code);
    ChangedRecords changedRecords_;
    ChangedRecords changedQuotes_;
};

}  // namespace ovui
