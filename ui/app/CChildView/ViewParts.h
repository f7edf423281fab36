/*
 * Adapters that turn each area's narrow questions and requests into calls on the view, its panes,
 * the application object, the engine link and the hub. An area sees only the interface it
 * declares, so it needs neither the view's class nor the application's. The adapters keep
 * references and no copies, so an answer is looked up when it is asked for. Some requests cross
 * from one area to another through the view, as when a popup's page leads to the strategy commands
 * or the live commands bring up the consent page.
 */
#pragma once
// What each area of the main view may call, answered by the view and the program: one host per
// area (the holding choice, the training windows, the popups, the live commands, the member's
// lists and the hub as they use it, the strategy commands, the packets). The view makes them
// first and hands each area its host; go-to-definition leads from an area's call to its answer
// here. Included by the view's own file only. GUI thread, except the packets' host (the worker).
#include <memory>

#include "platform/shell/MessageBoxCodes.h"
#include "ui/app/AppBridge.h"
#include "ui/app/AppPlayer.h"
#include "ui/app/AppPracticeLink.h"
#include "ui/app/AppTrainingLink.h"
#include "ui/app/CChildView.h"
#include "ui/app/CChildView/PacketHost.h"
#include "ui/app/CChildView/StrategyHost.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/EngineWait.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/panes/COVWnd.h"
#include "ui/trading/CPopPrc.h"
#include "ui/training/COV3Frame.h"
#include "ui/training/CPlayFrame.h"
#include "ui/training/CTrainingFrame.h"

namespace ovui {

// Being nested in CChildView, these classes may use its private members, such as app_, popups_ and
// strategy_. Those areas are reached through the view at the time of a call, not stored here, so
// Parts can be built before they exist.
struct CChildView::Parts {
    class HoldingHost final : public HoldingChoice::Host {
    public:
        explicit HoldingHost(CChildView& view) : view_(view), app_(view.app_) {}
        std::map<std::u16string, CJanData> Balances() override { return app_.Link().Balances(); }
        std::u16string ChosenKey() override { return app_.Link().SelectedBalanceKey(); }
        void SetChosenKey(const std::u16string& key) override { app_.Link().SetSelectedBalanceKey(key); }
        std::u16string CurrentCode() override { return view_.CurrentCode(); }
        OrderBookSlot* Book() override { return view_.OrderBook(); }
        OrderEntrySlot* Entry() override { return view_.OrderEntry(); }
        // The follow-up is left to the view's timer, so it does not run inside the choice itself.
        void AfterChoice() override { view_.SetTimer(kTimerStockButtons, 100); }

    private:
        CChildView& view_;
        COV2App& app_;
    };

    class WindowsHost final : public TrainingWindows::Host {
    public:
        explicit WindowsHost(CChildView& view) : view_(view), app_(view.app_) {}
        ovp::WidgetWindow* NewPlayer() override { return NewPlayFrame(app_, view_); }
        // The frame works through a link made for it here, and the link carries the view's handle.
        ovp::WidgetWindow* NewTraining() override
        {
            return WithLink<training::CTrainingFrame>(std::make_unique<AppTrainingLink>(app_, view_.handle()));
        }
        ovp::WidgetWindow* NewPractice() override
        {
            return WithLink<training::COV3Frame>(std::make_unique<AppPracticeLink>(app_, view_.handle()));
        }
        // Looks up the order book's code, where HoldingHost answers with the view's current code.
        // The shared pointer keeps the packet alive for the caller for as long as it is held.
        std::shared_ptr<const ov::Packet> BookStock() override { return app_.Hub().FindStock(view_.BookCode()); }
        ovp::Hwnd View() override { return view_.handle(); }
        void Error(const std::u16string& text) override { AppMessageBox(text, ovp::MB_OK); }

    private:
        // Keeps a frame's link as long as the frame: a child object goes with its parent.
        template <class Link>
        class LinkKeeper final : public QObject {
        public:
            // Made a child of the frame, so Qt deletes it in the frame's base class destructor. By
            // then the frame's own destructor and members are done, so they can still use the
            // link.
            LinkKeeper(std::unique_ptr<Link> link, QObject* frame) : QObject(frame), link_(std::move(link)) {}

        private:
            std::unique_ptr<Link> link_;
        };
        // A frame made with its link, which lives as long as the frame.
        template <class Frame, class Link>
        static ovp::WidgetWindow* WithLink(std::unique_ptr<Link> link)
        {
            // Open gets a reference while the local pointer still owns the link. Moving the
            // pointer into the keeper changes the owner but not the link's address, so the frame's
            // reference stays good.
            Frame* frame = Frame::Open(*link);
            // No pointer to the keeper is stored: the frame, as its parent, deletes it.
            new LinkKeeper<Link>(std::move(link), frame);
            return frame;
        }

        CChildView& view_;
        COV2App& app_;
    };

    class PopupsHost final : public ViewPopups::Host {
    public:
        explicit PopupsHost(CChildView& view) : view_(view), app_(view.app_) {}
        ovp::WidgetWindow* View() override { return &view_; }
        std::filesystem::path ProgramFolder() override { return app_.ProgramFolder(); }
        // Without a main frame the answer is an empty handle.
        ovp::Hwnd MainWindow() override { return app_.MainFrame() ? app_.MainFrame()->handle() : ovp::Hwnd{}; }
        // Without a main frame nothing is sent and the answer is false, which DialogLinks passes
        // to a page as -1.
        bool SendToRelay(const ov::Packet& p) override { return app_.MainFrame() && app_.MainFrame()->SendToRelay(p); }
        ovp::Hwnd EngineWindow() override { return app_.Link().EngineWindow(); }
        int MemberSeq() override { return app_.memberSeq; }
        int LiveEventSeq() override { return app_.liveEventSeq; }
        int TradingDate() override { return app_.Hub().TradingDate(); }
        // Only the value 1 counts as broadcasting; OpenSettings does nothing while this is true.
        bool Broadcasting() override { return app_.liveRunning == 1; }
        void SendToEngineAndWait(const ov::Packet& p) override
        {
            // Sent before the wait begins, so that the wait covers this packet. The caller gets no
            // result: OpenSettings goes on to reload the file however the wait ended.
            app_.Link().SendPacket(p);
            // The one packet's send: the engine's window looked for, then its time-out.
            WaitPainting(app_.Link().Sent(), CEngineLink::kSendTimeout + std::chrono::seconds(2));
        }
        // Hands out the application's own settings packet, not a copy, after reading the file
        // again. The size and title OpenSettings writes, and what the popup changes, therefore
        // land in the shared settings.
        ov::Packet& ReloadSettings() override
        {
            app_.LoadConfig();
            return app_.Settings();
        }
        int RunPopup(PopupKind kind, ov::Packet& p) override { return app_.Seams().Run(kind, p, &view_); }
        void CloseTrade(const std::u16string& code, int price) override
        {
            // Reached from a page's command 27 by way of OnPageCommand, with the code and price
            // read from the page's packet.
            view_.strategy_.OpenClosingTradePopup(code, price);
        }
        void Trace(const std::string& line) override { app_.Trace(line); }

    private:
        CChildView& view_;
        COV2App& app_;
    };

    class LiveHost final : public LiveCommands::Host {
    public:
        explicit LiveHost(CChildView& view) : view_(view), app_(view.app_) {}
        // Taken afresh at each call. The three flags are matched by position, so their order here
        // must follow that of Consent.
        LiveCommands::Consent GetConsent() override { return {app_.liveAgree, app_.liveDisagree, app_.liveDisabled}; }
        // Safe to repeat while the member has not answered: a consent page still showing is
        // raised, not opened twice.
        void ShowConsentPage() override { view_.popups_.ShowConsentPage(); }
        void Relayout() override { view_.MoveChildWindows(); }
        void StopBroadcast() override
        {
            // With no main frame there is nothing to stop, and the call does nothing.
            if (CMainFrame* frame = app_.MainFrame())
                frame->StopBroadcast();
        }
        void RestartLiveProgram() override
        {
            if (CMainFrame* frame = app_.MainFrame())
                frame->RestartLiveProgramIfGone();
        }

    private:
        CChildView& view_;
        COV2App& app_;
    };

    // The hub as the member's lists use it.
    class ListsHub final : public StockLists::Hub {
    public:
        // Takes the hub alone, not the view, so the lists' questions about stocks do not depend on
        // any window.
        explicit ListsHub(CDataHub& hub) : hub_(hub) {}
        std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
        {
            return hub_.FindStock(code);
        }
        bool IsFavorite(std::u16string_view code) const override { return hub_.IsFavorite(code); }
        bool HasAlarmPrice(std::u16string_view code) const override { return hub_.HasAlarmPrice(code); }
        bool IsClosePriceStock(std::u16string_view code) const override { return hub_.IsClosePriceStock(code); }
        std::u16string ContextCode() const override { return hub_.ContextCode(); }
        ov::Category Category() const override { return hub_.Category(); }
        std::u16string ServerTimeText() const override { return hub_.ServerTimeText(); }
        void FillAlarmRequest(ov::Packet& request) override { hub_.FillAlarmRequest(request); }
        std::optional<ov::Packet> ChangeGroupCodes(const ov::Packet& selected,
                                                   const std::function<bool(std::u16string&)>& edit) override
        {
            return hub_.ChangeGroupCodes(selected, edit);
        }
        std::optional<ov::Packet> AppendClosePrice(std::u16string_view code) override
        {
            return hub_.AppendClosePrice(code);
        }
        bool RemoveAlarm(std::u16string_view code) override { return hub_.RemoveAlarm(code); }
        void RemoveClosePriceStock(std::u16string_view code) override { hub_.RemoveClosePriceStock(code); }

    private:
        CDataHub& hub_;
    };

    class ListsHost final : public StockLists::Host {
    public:
        explicit ListsHost(CChildView& view) : view_(view) {}
        ovp::Hwnd ViewHandle() override { return view_.handle(); }
        bool SendToRelay(const ov::Packet& p) override { return view_.SendToRelay(p); }
        std::shared_ptr<const OrderBookState> Book() override { return view_.BookState(); }
        std::u16string BookCode() override { return view_.BookCode(); }
        QWidget* Control(int id) override { return view_.Control(id); }
        std::optional<ov::Packet> SelectedGroup() override
        {
            // The pane may hold another kind of widget or none; the cast then gives null and the
            // answer is no group.
            auto* list = dynamic_cast<COVWnd*>(view_.PaneWidget(Pane::StockList));
            return list ? list->GetSelectedGroup() : std::nullopt;
        }
        ovp::Hwnd StockList() override { return view_.PaneHandle(Pane::StockList); }
        ovp::Hwnd CategoryMenu() override { return view_.PaneHandle(Pane::CategoryMenu); }
        void ScrollCategories(bool left) override { view_.ScrollCategoryMenu(left); }
        int PickPrice(ov::Packet& p) override
        {
            // The picker lives only for this call. It works on the caller's own packet, so what it
            // writes there is seen by the caller after the return.
            CPopPrc picker;
            return picker.DoModalPacket(p, &view_, false);
        }
        // The lists give no level of their own; their lines are logged at level 3.
        void Log(const std::u16string& text) override { view_.app_.Log(3, text); }

    private:
        CChildView& view_;
    };

    // The view's app_ must be set before this runs: the hosts bind to it and Hub() is called on it
    // at once. The view itself may still be under construction, as the hosts shown here only store
    // references to it.
    explicit Parts(CChildView& view)
        : holding(view), windows(view), popups(view), live(view), strategy(view), listsHub(view.app_.Hub()),
          lists(view), packets(view)
    {}

    HoldingHost holding;
    WindowsHost windows;
    PopupsHost popups;
    LiveHost live;
    StrategyHost strategy;
    ListsHub listsHub;
    ListsHost lists;
    // ViewPackets keeps plain references to its hosts and calls them on the worker, so this one
    // must outlive the worker's last packet.
    PacketHost packets;
};

}  // namespace ovui
