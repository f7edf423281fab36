#pragma once
// What each area of the main view may call (ui/app/CChildView/), answered by the program: one class
// per host interface of an area, each holding the program and the view and calling only their
// public members. The view makes them first (AppViewHosts) and hands each area its hosts, so the
// areas see their interfaces and nothing of the program; go-to-definition leads from an area's
// call to its answer here. GUI thread, except the packets' hosts (the view's worker).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app/CChildView/HoldingChoice.h"
#include "ui/app/CChildView/LiveCommands.h"
#include "ui/app/CChildView/StockLists.h"
#include "ui/app/CChildView/StrategyCommands.h"
#include "ui/app/CChildView/TrainingWindows.h"
#include "ui/app/CChildView/ViewPackets.h"
#include "ui/app/CChildView/ViewPopups.h"

namespace ovui {

class CChildView;
class CDataHub;
class COV2App;

class AppHoldingHost final : public HoldingChoice::Host {
public:
    AppHoldingHost(COV2App& app, CChildView& view) : app_(app), view_(view) {}
    std::map<std::u16string, CJanData> Balances() override;
    std::u16string ChosenKey() override;
    void SetChosenKey(const std::u16string& key) override;
    std::u16string CurrentCode() override;
    OrderBookSlot* Book() override;
    OrderEntrySlot* Entry() override;
    void AfterChoice() override;

private:
    COV2App& app_;
    CChildView& view_;
};

class AppWindowsHost final : public TrainingWindows::Host {
public:
    AppWindowsHost(COV2App& app, CChildView& view) : app_(app), view_(view) {}
    ovp::WidgetWindow* NewPlayer() override;
    ovp::WidgetWindow* NewTraining() override;
    ovp::WidgetWindow* NewPractice() override;
    std::shared_ptr<const ov::Packet> BookStock() override;
    ovp::Hwnd View() override;
    void Error(const std::u16string& text) override;

private:
    COV2App& app_;
    CChildView& view_;
};

class AppPopupsHost final : public ViewPopups::Host {
public:
    AppPopupsHost(COV2App& app, CChildView& view) : app_(app), view_(view) {}
    ovp::WidgetWindow* View() override;
    std::filesystem::path ProgramFolder() override;
    ovp::Hwnd MainWindow() override;
    bool SendToRelay(const ov::Packet& p) override;
    ovp::Hwnd EngineWindow() override;
    int MemberSeq() override;
    int LiveEventSeq() override;
    int TradingDate() override;
    void CloseTrade(const std::u16string& code, int price) override;
    void Trace(const std::string& line) override;

private:
    COV2App& app_;
    CChildView& view_;
};

class AppSettingsHost final : public ViewPopups::SettingsHost {
public:
    AppSettingsHost(COV2App& app, CChildView& view) : app_(app), view_(view) {}
    bool Broadcasting() override;
    void SendToEngineAndWait(const ov::Packet& p) override;
    ov::Packet& ReloadSettings() override;
    int RunPopup(PopupKind kind, ov::Packet& p) override;

private:
    COV2App& app_;
    CChildView& view_;
};

class AppLiveHost final : public LiveCommands::Host {
public:
    AppLiveHost(COV2App& app, CChildView& view) : app_(app), view_(view) {}
    LiveCommands::Consent GetConsent() override;
    void ShowConsentPage() override;
    void Relayout() override;
    void StopBroadcast() override;
    void RestartLiveProgram() override;

private:
    COV2App& app_;
    CChildView& view_;
};

// The hub as the member's lists use it.
class AppListsHubHost final : public StockLists::HubHost {
public:
    explicit AppListsHubHost(CDataHub& hub) : hub_(hub) {}
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override;
    bool IsFavorite(std::u16string_view code) const override;
    bool HasAlarmPrice(std::u16string_view code) const override;
    bool IsClosePriceStock(std::u16string_view code) const override;
    std::u16string ContextCode() const override;
    ov::Category Category() const override;
    std::u16string ServerTimeText() const override;
    void FillAlarmRequest(ov::Packet& request) override;
    std::optional<ov::Packet> ChangeGroupCodes(const ov::Packet& selected,
                                               const std::function<bool(std::u16string&)>& edit) override;
    std::optional<ov::Packet> AppendClosePrice(std::u16string_view code) override;
    bool RemoveAlarm(std::u16string_view code) override;
    void RemoveClosePriceStock(std::u16string_view code) override;

private:
    CDataHub& hub_;
};

class AppListsHost final : public StockLists::Host {
public:
    AppListsHost(COV2App& app, CChildView& view) : app_(app), view_(view) {}
    ovp::Hwnd ViewHandle() override;
    bool SendToRelay(const ov::Packet& p) override;
    std::shared_ptr<const OrderBookState> Book() override;
    std::u16string BookCode() override;
    QWidget* Control(int id) override;
    std::optional<ov::Packet> SelectedGroup() override;
    ovp::Hwnd StockList() override;
    ovp::Hwnd CategoryMenu() override;
    void ScrollCategories(bool left) override;
    int PickPrice(ov::Packet& p) override;
    void Log(const std::u16string& text) override;

private:
    COV2App& app_;
    CChildView& view_;
};

// The strategy commands' program: the engine link's records and sender, the hub's stocks, the
// settings.
class AppStrategyProgramHost final : public StrategyCommands::ProgramHost {
public:
    explicit AppStrategyProgramHost(COV2App& app) : app_(app) {}
    std::optional<CJanData> FindHolding(const std::u16string& key) override;
    std::optional<CMMData> FindAutoTrade(std::u16string_view code) override;
    std::optional<CMMData> FindCloseTrade(std::u16string_view code) override;
    void SendToEngine(const ov::Packet& p) override;
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) override;
    int ServerDate() override;
    StrategyCommands::StockAt ContextStock() override;
    const ov::Packet& Settings() override;

private:
    COV2App& app_;
};

// The strategy commands' screen: the view's book, buy panel, holding and lists.
class AppStrategyScreenHost final : public StrategyCommands::ScreenHost {
public:
    explicit AppStrategyScreenHost(CChildView& view) : view_(view) {}
    std::shared_ptr<const OrderBookState> Book() override;
    BuyPanelInputs BuyInputs() override;
    std::optional<CJanData> Holding() override;
    void SetAlarm(const std::u16string& code, int price) override;

private:
    CChildView& view_;
};

// The strategy commands' popups over the view.
class AppStrategyPopupHost final : public StrategyCommands::PopupHost {
public:
    AppStrategyPopupHost(COV2App& app, CChildView& view) : app_(app), view_(view) {}
    int RunPopup(PopupKind kind, ov::Packet& p) override;
    int Ask(ov::Packet& question) override;
    int Message(std::u16string_view text, std::u16string_view title, int mode) override;
    ovp::Hwnd View() override;

private:
    COV2App& app_;
    CChildView& view_;
};

// The packets' screen: the view's panes, its handle, the alarm bar and the windows it opened.
class AppPacketScreenHost final : public ViewPackets::ScreenHost {
public:
    explicit AppPacketScreenHost(CChildView& view) : view_(view) {}
    OrderBookSlot* Book() override;
    OrderEntrySlot* Entry() override;
    ChartSlot* Chart() override;
    BalanceSlot* Balance() override;
    ovp::Hwnd View() override;
    ovp::Hwnd AlarmBar() override;
    const ChartPopouts& Popouts() override;
    const TrainingWindows& Windows() override;
    int ChartPage() override;

private:
    CChildView& view_;
};

// The packets' program: the hub, the main frame's relay session, the engine link, the logs.
class AppPacketProgramHost final : public ViewPackets::ProgramHost {
public:
    explicit AppPacketProgramHost(COV2App& app) : app_(app) {}
    const ov::HubView& Hub() override;
    void SetCurrentCode(const std::u16string& code) override;
    bool HasRelay() override;
    bool SendToRelay(const ov::Packet& p) override;
    ov::ListKind ShownList() override;
    std::u16string Decode(const std::u16string& text) override;
    void Trace(const std::string& line) override;
    void Log(int level, const std::u16string& text) override;

private:
    COV2App& app_;
};

// The practice mode's lists of the engine link.
class AppPracticeListHost final : public ViewPackets::PracticeListHost {
public:
    explicit AppPracticeListHost(COV2App& app) : app_(app) {}
    void SetGameMoney(std::int64_t money) override;
    void SendPracticeCodes() override;
    void ClearPracticeTrades() override;
    void AddPracticeTrade(const ov::Packet& trade) override;
    void SetPracticeRecords(std::vector<CMultiMM> records) override;

private:
    COV2App& app_;
};

// Every host of the view's areas, made before the areas and gone after them.
struct AppViewHosts {
    AppViewHosts(COV2App& app, CChildView& view);

    AppHoldingHost holding;
    AppWindowsHost windows;
    AppPopupsHost popups;
    AppSettingsHost settings;
    AppLiveHost live;
    AppStrategyProgramHost strategyProgram;
    AppStrategyScreenHost strategyScreen;
    AppStrategyPopupHost strategyPopups;
    AppListsHubHost listsHub;
    AppListsHost lists;
    AppPacketScreenHost packetScreen;
    AppPacketProgramHost packetProgram;
    AppPracticeListHost practiceLists;
};

}  // namespace ovui
