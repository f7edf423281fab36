#pragma once
// The main view's packet handling, on the view's worker: a stock snapshot makes a stock current,
// the feed of the current stock drives the order book, the header and the chart page, chart data
// goes to the chart it names, a notice or page is posted to the GUI thread to show, the engine's
// practice results go to the engine link's lists. The panes' models take their part on this
// thread; the GUI thread is only posted to, never waited for while a box is open.
//
// Threads: Process runs on the worker (or a test's thread), one packet at a time; the current
// stock's record is under the lock of this class. The counts and the header are read from any
// thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"
#include "ui/app/CChildView/CurrentStock.h"
#include "ui/core/records/CMultiMM.h"

namespace ov {
class HubView;
}

namespace ovui {

class BalanceSlot;
class ChartPopouts;
class ChartSlot;
class OrderBookSlot;
class OrderEntrySlot;
class TrainingWindows;

class ViewPackets {
public:
    // Where the packets of the current stock went: what the panes' models took. The worker
    // counts (the view adds its header repaints and list changes); tests and the benchmark read.
    struct Routed {
        std::atomic<long> orderBook{0}, orderEntry{0}, header{0}, chart{0}, tile{0}, popouts{0}, player{0}, material{0},
            balanceCharts{0}, notices{0}, chartRequests{0}, listChanges{0};
    };

    // What the packets reach, by role, each implemented outside the view (ui/app/AppViewHosts.h);
    // every call on the worker.
    //
    // The screen: the panes, the view and the windows it opened.
    class ScreenHost {
    public:
        virtual ~ScreenHost() = default;
        // The panes (null while a slot holds a window without them). The slots are filled before
        // the worker starts and read without a lock.
        virtual OrderBookSlot* Book() = 0;
        virtual OrderEntrySlot* Entry() = 0;
        virtual ChartSlot* Chart() = 0;
        virtual BalanceSlot* Balance() = 0;
        // The view (posted a header, a notice, a page, a material text, the chosen stock) and the
        // stock-list pane's alarm bar (posted the current stock's master entry).
        virtual ovp::Hwnd View() = 0;
        virtual ovp::Hwnd AlarmBar() = 0;
        // The view's areas that take packets too: the pop-out charts and the open training windows.
        virtual const ChartPopouts& Popouts() = 0;
        virtual const TrainingWindows& Windows() = 0;
        // The chart pane's page on show (1 stock chart, 2 O chart, 3 PXR chart, 4 stock tile).
        virtual int ChartPage() = 0;
    };
    // The program: the hub, the main frame's relay session, the engine link's list on show, the
    // decoder and the logs.
    class ProgramHost {
    public:
        virtual ~ProgramHost() = default;
        // The hub: its stock master as records read it, and the stock made current.
        virtual const ov::HubView& Hub() = 0;
        virtual void SetCurrentCode(const std::u16string& code) = 0;
        // The main frame's relay session: whether there is a frame, and a send through it.
        virtual bool HasRelay() = 0;
        virtual bool SendToRelay(const ov::Packet& p) = 0;
        // The balance pane's list on show, as the engine link keeps it.
        virtual ov::ListKind ShownList() = 0;
        virtual std::u16string Decode(const std::u16string& text) = 0;
        virtual void Trace(const std::string& line) = 0;
        virtual void Log(int level, const std::u16string& text) = 0;
    };
    // The practice mode's lists, which the engine link keeps.
    class PracticeListHost {
    public:
        virtual ~PracticeListHost() = default;
        virtual void SetGameMoney(std::int64_t money) = 0;
        virtual void SendPracticeCodes() = 0;
        virtual void ClearPracticeTrades() = 0;
        virtual void AddPracticeTrade(const ov::Packet& trade) = 0;
        virtual void SetPracticeRecords(std::vector<CMultiMM> records) = 0;
    };

    ViewPackets(ScreenHost& screen, ProgramHost& program, PracticeListHost& practice)
        : host_(screen), program_(program), practice_(practice)
    {}

    // Hands the packet to its kind's handler; any other kind passes through untouched.
    void Process(const ov::Packet& p);

    // --- any thread ---
    Routed& Counts() { return routed_; }
    const Routed& Counts() const { return routed_; }
    std::shared_ptr<const StockHeader> Header() const { return current_.Header(); }
    // The GUI thread took the header's post: the next header posts again (one post at a time).
    void HeaderTaken() { headerPosted_ = false; }
    std::u16string CurrentCode() const { return current_.Code(); }

private:
    using Handler = void (ViewPackets::*)(const ov::Packet&);
    struct KindHandler {
        ov::PacketKind kind;
        Handler handle;
    };
    static const KindHandler kHandlers[];
    void OnSnapshot(const ov::Packet& p);
    void OnMaterial(const ov::Packet& p);
    void OnBookData(const ov::Packet& p);
    void OnWebPage(const ov::Packet& p);
    void OnReplayData(const ov::Packet& p);
    void OnTrainingData(const ov::Packet& p);
    void OnQuote(const ov::Packet& p);
    void OnChartData(const ov::Packet& p);
    void OnNotice(const ov::Packet& p);
    void OnPracticeResult(const ov::Packet& p);
    // Chart data for the balance pane's stock chart (5) or O chart (6).
    void RequestBalanceChart(int chartId, const std::u16string& code);
    void PublishHeader();
    // The stock-list pane's alarm bar takes the current stock (posts the master entry).
    void SelectAlarmStock(const std::u16string& code);

    ScreenHost& host_;  // the screen
    ProgramHost& program_;
    PracticeListHost& practice_;
    std::mutex lock_;  // the current stock's record, for one packet at a time
    CurrentStock current_;
    Routed routed_;
    std::atomic<bool> headerPosted_{false};
};

}  // namespace ovui
