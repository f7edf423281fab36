/*
 * Answers the calls of the main view's areas by forwarding them to the program, its hub and engine
 * link, or back to the view's public members. The hosts keep references only, so state stays with
 * its owner and each call sees the present value. Lookups that can miss answer with an empty
 * optional, and calls that need the main frame allow for its absence. Training and practice frames
 * also get their own hosts here, tied to the frame's lifetime.
 */
#include "ui/app/AppViewHosts.h"

#include <QObject>

#include "platform/shell/MessageBoxCodes.h"
#include "ui/app/AppPlayer.h"
#include "ui/app/AppPracticeHost.h"
#include "ui/app/AppTrainingHost.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/EngineWait.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/panes/COVWnd.h"
#include "ui/popups/CPopMessageBox.h"
#include "ui/popups/UiHelpers.h"
#include "ui/trading/CPopPrc.h"
#include "ui/training/COV3Frame.h"
#include "ui/training/CPlayFrame.h"
#include "ui/training/CTrainingFrame.h"

namespace ovui {
namespace {

// Keeps a frame's host as long as the frame: a child object goes with its parent.
template <class Host>
class HostKeeper final : public QObject {
public:
    // Qt deletes child objects in the base class destructor, after the frame class's own
    // destructor has run, so the frame can still use its host while it is being destroyed.
    HostKeeper(std::unique_ptr<Host> host, QObject* frame) : QObject(frame), host_(std::move(host)) {}

private:
    std::unique_ptr<Host> host_;
};

// A frame made with its host, which lives as long as the frame.
template <class Frame, class Host>
ovp::WidgetWindow* WithHost(std::unique_ptr<Host> host)
{
    // The frame receives a reference while the pointer still owns the host. Moving the pointer
    // below does not move the host itself, so the reference stays good.
    Frame* frame = Frame::Open(*host);
    // No delete is needed: the keeper belongs to the frame as its Qt child.
    new HostKeeper<Host>(std::move(host), frame);
    return frame;
}

}  // namespace

// The view may still be under construction here, which works because the hosts' constructors only
// store references and call nothing on it. The hub, however, is fetched from the program at once
// for the lists, so it has to exist before the view is made. Members are built in the order of
// their declaration in the struct.
AppViewHosts::AppViewHosts(COV2App& app, CChildView& view)
    : holding(app, view), windows(app, view), popups(app, view), settings(app, view), live(app, view),
      strategyProgram(app), strategyScreen(view), strategyPopups(app, view), listsHub(app.Hub()), lists(app, view),
      packetScreen(view), packetProgram(app), practiceLists(app)
{}

// --- the holding choice ---

std::map<std::u16string, CJanData> AppHoldingHost::Balances()
{
    return app_.Link().Balances();
}

std::u16string AppHoldingHost::ChosenKey()
{
    return app_.Link().SelectedBalanceKey();
}

void AppHoldingHost::SetChosenKey(const std::u16string& key)
{
    app_.Link().SetSelectedBalanceKey(key);
}

std::u16string AppHoldingHost::CurrentCode()
{
    return view_.CurrentCode();
}

OrderBookSlot* AppHoldingHost::Book()
{
    return view_.OrderBook();
}

OrderEntrySlot* AppHoldingHost::Entry()
{
    return view_.OrderEntry();
}

void AppHoldingHost::AfterChoice()
{
    view_.RebuildStockButtonsSoon();
}

// --- the training windows ---

ovp::WidgetWindow* AppWindowsHost::NewPlayer()
{
    // The player brings its own host, so it does not go through WithHost as the other two windows
    // do.
    return NewPlayFrame(app_, view_);
}

ovp::WidgetWindow* AppWindowsHost::NewTraining()
{
    // The host gets the view's handle, not the view, because the frame may live longer than the
    // view.
    return WithHost<training::CTrainingFrame>(std::make_unique<AppTrainingHost>(app_, view_.handle()));
}

ovp::WidgetWindow* AppWindowsHost::NewPractice()
{
    return WithHost<training::COV3Frame>(std::make_unique<AppPracticeHost>(app_, view_.handle()));
}

std::shared_ptr<const ov::Packet> AppWindowsHost::BookStock()
{
    return app_.Hub().FindStock(view_.BookCode());
}

ovp::Hwnd AppWindowsHost::View()
{
    return view_.handle();
}

void AppWindowsHost::Error(const std::u16string& text)
{
    AppMessageBox(text, ovp::MB_OK);
}

// --- the popups and pages ---

ovp::WidgetWindow* AppPopupsHost::View()
{
    return &view_;
}

std::filesystem::path AppPopupsHost::ProgramFolder()
{
    return app_.ProgramFolder();
}

ovp::Hwnd AppPopupsHost::MainWindow()
{
    // An empty handle is the answer while there is no main frame.
    return app_.MainFrame() ? app_.MainFrame()->handle() : ovp::Hwnd{};
}

bool AppPopupsHost::SendToRelay(const ov::Packet& p)
{
    // False without a main frame, otherwise the frame's own answer. This goes straight to the
    // frame, while the lists' host sends through the view.
    return app_.MainFrame() && app_.MainFrame()->SendToRelay(p);
}

ovp::Hwnd AppPopupsHost::EngineWindow()
{
    return app_.Link().EngineWindow();
}

int AppPopupsHost::MemberSeq()
{
    return app_.memberSeq;
}

int AppPopupsHost::LiveEventSeq()
{
    return app_.liveEventSeq;
}

int AppPopupsHost::TradingDate()
{
    return app_.Hub().TradingDate();
}

bool AppSettingsHost::Broadcasting()
{
    // Just the value 1 counts as broadcasting; any other value of liveRunning answers false.
    return app_.liveRunning == 1;
}

void AppSettingsHost::SendToEngineAndWait(const ov::Packet& p)
{
    // The packet is handed over before Sent() is asked, so that the wait covers this packet. The
    // limit is two seconds longer than the link's own send time-out, which leaves room for a send
    // that uses all of it. Nothing is returned, so the caller cannot tell a finished send from a
    // wait that ran out.
    app_.Link().SendPacket(p);
    // The one packet's send: the engine's window looked for, then its time-out.
    WaitPainting(app_.Link().Sent(), CEngineLink::kSendTimeout + std::chrono::seconds(2));
}

ov::Packet& AppSettingsHost::ReloadSettings()
{
    // The load comes first so that the caller sees the values just read. The result is a reference
    // to the program's own settings: what the caller writes there changes them for everyone.
    app_.LoadConfig();
    return app_.Settings();
}

int AppSettingsHost::RunPopup(PopupKind kind, ov::Packet& p)
{
    return app_.Seams().Run(kind, p, &view_);
}

void AppPopupsHost::CloseTrade(const std::u16string& code, int price)
{
    view_.Strategy().OpenClosingTradePopup(code, price);
}

void AppPopupsHost::Trace(const std::string& line)
{
    app_.Trace(line);
}

// --- the live broadcast ---

LiveCommands::Consent AppLiveHost::GetConsent()
{
    // The values fill Consent by position, so their order has to follow its fields.
    return {app_.liveAgree, app_.liveDisagree, app_.liveDisabled};
}

void AppLiveHost::ShowConsentPage()
{
    view_.Popups().ShowConsentPage();
}

void AppLiveHost::Relayout()
{
    view_.MoveChildWindows();
}

void AppLiveHost::StopBroadcast()
{
    // With no main frame this does nothing, and the caller is not told.
    if (CMainFrame* frame = app_.MainFrame())
        frame->StopBroadcast();
}

void AppLiveHost::RestartLiveProgram()
{
    if (CMainFrame* frame = app_.MainFrame())
        frame->RestartLiveProgramIfGone();
}

// --- the member's lists ---

std::shared_ptr<const ov::Packet> AppListsHubHost::FindStock(std::u16string_view code) const
{
    return hub_.FindStock(code);
}

bool AppListsHubHost::IsFavorite(std::u16string_view code) const
{
    return hub_.IsFavorite(code);
}

bool AppListsHubHost::HasAlarmPrice(std::u16string_view code) const
{
    return hub_.HasAlarmPrice(code);
}

bool AppListsHubHost::IsClosePriceStock(std::u16string_view code) const
{
    return hub_.IsClosePriceStock(code);
}

std::u16string AppListsHubHost::ContextCode() const
{
    return hub_.ContextCode();
}

ov::Category AppListsHubHost::Category() const
{
    return hub_.Category();
}

std::u16string AppListsHubHost::ServerTimeText() const
{
    return hub_.ServerTimeText();
}

void AppListsHubHost::FillAlarmRequest(ov::Packet& request)
{
    hub_.FillAlarmRequest(request);
}

std::optional<ov::Packet> AppListsHubHost::ChangeGroupCodes(const ov::Packet& selected,
                                                            const std::function<bool(std::u16string&)>& edit)
{
    return hub_.ChangeGroupCodes(selected, edit);
}

std::optional<ov::Packet> AppListsHubHost::AppendClosePrice(std::u16string_view code)
{
    return hub_.AppendClosePrice(code);
}

bool AppListsHubHost::RemoveAlarm(std::u16string_view code)
{
    return hub_.RemoveAlarm(code);
}

void AppListsHubHost::RemoveClosePriceStock(std::u16string_view code)
{
    hub_.RemoveClosePriceStock(code);
}

ovp::Hwnd AppListsHost::ViewHandle()
{
    return view_.handle();
}

bool AppListsHost::SendToRelay(const ov::Packet& p)
{
    // Sent through the view, so a relay sink replaced there also receives what the lists send.
    return view_.SendToRelay(p);
}

std::shared_ptr<const OrderBookState> AppListsHost::Book()
{
    return view_.BookState();
}

std::u16string AppListsHost::BookCode()
{
    return view_.BookCode();
}

QWidget* AppListsHost::Control(int id)
{
    return view_.Control(id);
}

std::optional<ov::Packet> AppListsHost::SelectedGroup()
{
    // The cast gives null both when the pane is missing and when it is another kind of widget.
    // Either way the answer is that no group is selected.
    auto* list = dynamic_cast<COVWnd*>(view_.PaneWidget(CChildView::Pane::StockList));
    return list ? list->GetSelectedGroup() : std::nullopt;
}

ovp::Hwnd AppListsHost::StockList()
{
    return view_.PaneHandle(CChildView::Pane::StockList);
}

ovp::Hwnd AppListsHost::CategoryMenu()
{
    return view_.PaneHandle(CChildView::Pane::CategoryMenu);
}

void AppListsHost::ScrollCategories(bool left)
{
    view_.ScrollCategoryMenu(left);
}

int AppListsHost::PickPrice(ov::Packet& p)
{
    // This popup is made directly, not through the window table. It lives on the stack and is gone
    // when the call returns, so the result has to travel in the packet and the returned number.
    CPopPrc picker;
    return picker.DoModalPacket(p, &view_, false);
}

void AppListsHost::Log(const std::u16string& text)
{
    // The lists give no level of their own; their lines are logged at level 3.
    app_.Log(3, text);
}

// --- the strategy commands ---

std::optional<CJanData> AppStrategyProgramHost::FindHolding(const std::u16string& key)
{
    // The map is held as a local copy, so the iterator stays good during the search whatever
    // happens to the link's records. The match is copied out as well, because the map ends with
    // this call; a later change at the link does not show in it.
    const auto balances = app_.Link().Balances();
    const auto it = balances.find(key);
    return it == balances.end() ? std::nullopt : std::optional(it->second);
}

std::optional<CMMData> AppStrategyProgramHost::FindAutoTrade(std::u16string_view code)
{
    const auto records = app_.Link().AutoStrategies();
    // The code is copied into a string for the lookup. As with the holdings, the result is a copy,
    // or empty when the code has no record.
    const auto it = records.find(std::u16string(code));
    return it == records.end() ? std::nullopt : std::optional(it->second);
}

std::optional<CMMData> AppStrategyProgramHost::FindCloseTrade(std::u16string_view code)
{
    return app_.Link().FindJonga(code);
}

void AppStrategyProgramHost::SendToEngine(const ov::Packet& p)
{
    app_.Link().SendPacket(p);
}

std::shared_ptr<const ov::Packet> AppStrategyProgramHost::FindStock(std::u16string_view code)
{
    return app_.Hub().FindStock(code);
}

int AppStrategyProgramHost::ServerDate()
{
    return app_.Hub().ServerDate();
}

StrategyCommands::StockAt AppStrategyProgramHost::ContextStock()
{
    // Filled by position: the code first, then the price.
    return {app_.Hub().ContextCode(), app_.Hub().ContextPrice()};
}

const ov::Packet& AppStrategyProgramHost::Settings()
{
    // A reference, not a copy: the strategy commands see later changes to the settings but cannot
    // make any through it.
    return app_.Settings();
}

std::shared_ptr<const OrderBookState> AppStrategyScreenHost::Book()
{
    return view_.BookState();
}

BuyPanelInputs AppStrategyScreenHost::BuyInputs()
{
    const OrderEntrySlot* entry = view_.OrderEntry();
    // Without an order entry pane the inputs are default ones, so the commands need no null check
    // of their own.
    return entry ? entry->BuyInputs() : BuyPanelInputs{};
}

std::optional<CJanData> AppStrategyScreenHost::Holding()
{
    return view_.Holding().Current();
}

void AppStrategyScreenHost::SetAlarm(const std::u16string& code, int price)
{
    // Goes through the lists area, so an alarm set by a strategy command takes the same path as
    // one set from the lists.
    view_.Lists().SetAlarmPrice(code, price);
}

int AppStrategyPopupHost::RunPopup(PopupKind kind, ov::Packet& p)
{
    return app_.Seams().Run(kind, p, &view_);
}

int AppStrategyPopupHost::Ask(ov::Packet& question)
{
    CPopMessageBox box;
    // The question is passed by reference and the box exists just for this call; the returned
    // number is the box's answer.
    return box.RunModal(question, &view_);
}

int AppStrategyPopupHost::Message(std::u16string_view text, std::u16string_view title, int mode)
{
    return ShowMessagePopup(&view_, text, title, mode);
}

ovp::Hwnd AppStrategyPopupHost::View()
{
    return view_.handle();
}

// --- the packets (the view's worker) ---

OrderBookSlot* AppPacketScreenHost::Book()
{
    return view_.OrderBook();
}

OrderEntrySlot* AppPacketScreenHost::Entry()
{
    return view_.OrderEntry();
}

ChartSlot* AppPacketScreenHost::Chart()
{
    return view_.ChartPane();
}

BalanceSlot* AppPacketScreenHost::Balance()
{
    return view_.BalancePane();
}

ovp::Hwnd AppPacketScreenHost::View()
{
    return view_.handle();
}

ovp::Hwnd AppPacketScreenHost::AlarmBar()
{
    return view_.AlarmBar();
}

const ChartPopouts& AppPacketScreenHost::Popouts()
{
    return view_.Popouts();
}

const TrainingWindows& AppPacketScreenHost::Windows()
{
    return view_.Windows();
}

int AppPacketScreenHost::ChartPage()
{
    // An atomic read: the packets are handled on the view's worker, while the page belongs to the
    // GUI side.
    return view_.chartPage.load();
}

const ov::HubView& AppPacketProgramHost::Hub()
{
    // The hub is handed out as a const view, so packet handling can only read through it. The
    // write this host offers is SetCurrentCode.
    return app_.Hub();
}

void AppPacketProgramHost::SetCurrentCode(const std::u16string& code)
{
    app_.Hub().SetCurrentCode(code);
}

bool AppPacketProgramHost::HasRelay()
{
    // True as soon as a main frame exists; it does not say that the relay is connected or logged
    // in.
    return app_.MainFrame() != nullptr;
}

bool AppPacketProgramHost::SendToRelay(const ov::Packet& p)
{
    return app_.MainFrame() && app_.MainFrame()->SendToRelay(p);
}

ov::ListKind AppPacketProgramHost::ShownList()
{
    return app_.Link().ShownList();
}

std::u16string AppPacketProgramHost::Decode(const std::u16string& text)
{
    return app_.DecodeData(text);
}

void AppPacketProgramHost::Trace(const std::string& line)
{
    app_.Trace(line);
}

void AppPacketProgramHost::Log(int level, const std::u16string& text)
{
    app_.Log(level, text);
}

void AppPracticeListHost::SetGameMoney(std::int64_t money)
{
    app_.Link().SetGameMoney(money);
}

void AppPracticeListHost::SendPracticeCodes()
{
    // The same link call as AppPracticeHost::RequestList, so the packets and the practice window
    // ask for the list in one way.
    app_.Link().SendQlmCodes();
}

void AppPracticeListHost::ClearPracticeTrades()
{
    app_.Link().ClearQlmTrades();
}

void AppPracticeListHost::AddPracticeTrade(const ov::Packet& trade)
{
    app_.Link().AddQlmTrade(trade);
}

void AppPracticeListHost::SetPracticeRecords(std::vector<CMultiMM> records)
{
    // The records are taken by value and moved on, so a caller that moves its vector in pays for
    // no copy of the elements.
    app_.Link().SetQlmRecords(std::move(records));
}

}  // namespace ovui
