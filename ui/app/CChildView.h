#pragma once
// The main view: the one client window of the main frame. It owns every pane of the trading screen
// and lays them out from its client size (CChildView/ViewLayout), paints the caption strip, the
// band with the current stock's header and the status band, carries the caption, band and
// status-band controls (CChildView/Controls.cpp), routes its commands and window messages one
// line per area to the files of CChildView/ (Routes.cpp), keeps the list of pop-out windows that
// follow it, and runs the packet worker that spreads relay packets over the panes
// (CChildView/Packets.cpp).
//
// Threads: the widget, its panes and its controls live on the GUI thread. PushPacket may be
// called from any thread; the worker takes packets one at a time and reaches the GUI only by
// posting (a header repaint, a notice or page to show). It never waits for a box the user has
// open, so the feed goes on behind it and the view's queue stays bounded (ViewQueue). The GUI
// thread never waits for the worker's lock. Panes whose own windows are not built yet stand as
// named frames (PaneFrame, PaneSlots.h); every pane is in its slot before the worker starts.
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "common/packet/Packet.h"
#include "common/packet/PacketWorker.h"
#include "common/records/COVData.h"
#include "platform/window/WidgetWindow.h"
#include "ui/app/CChildView/ChartPopouts.h"
#include "ui/app/CChildView/CurrentStock.h"
#include "ui/app/CChildView/LiveCommands.h"
#include "ui/app/CChildView/TrainingWindows.h"
#include "ui/app/CChildView/ViewLayout.h"
#include "ui/app/CChildView/ViewQueue.h"
#include "ui/core/records/CJanData.h"
#include "ui/core/slots/WindowSeams.h"

namespace ovp {
class MessageRouter;
}
namespace ov {
namespace grid {
struct GridMessage;
struct MenuItem;
}  // namespace grid
class CBitButton;
class CMySplitter;
class CRoundButton;
}  // namespace ov

namespace ovui {

class BalanceSlot;
class ChartSlot;
class COV2App;
class CMainFrame;
class OrderBookSlot;
class OrderEntrySlot;

class CChildView : public ovp::WidgetWindow {
public:
    enum class Pane {
        OrderBook,
        OrderEntry,
        Chart,
        CategoryMenu,
        Balance,
        StockList,
        Material,
        Index,
        LogStrip,
        StockButtons,
        Count
    };
    // Control ids of the caption, band and status band.
    enum ControlId {
        kExit = 104,
        kMax = 105,
        kMin = 106,
        kScrollLeft = 114,
        kScrollRight = 115,
        kGuide = 116,
        kSettings = 117,
        kCalendar = 118,
        kOChart = ChartPopouts::kOChart,
        kFeatured = 120,
        kCloseSearch = 121,
        kPlayer = TrainingWindows::kPlayer,
        kRemote = 125,
        kInquiry = 128,
        kConsentOff = LiveCommands::kConsentOff,
        kConsentOn = LiveCommands::kConsentOn,
        kLiveEnd = LiveCommands::kLiveEnd,
        kOnAir = 410,
        kFavorite = 111,
        kAlarm = 112,
        kClosePrice = 113,
        kMenuButton = 124,
    };
    // The band menu's entries that open the training and the practice window.
    enum OpenerEntry { kMenuTraining = TrainingWindows::kMenuTraining, kMenuPractice = TrainingWindows::kMenuPractice };
    static constexpr std::size_t kMaxProcessed = ov::PacketWorker::kKept;
    static constexpr double kInitialSplitRatio = 0.577;

    CChildView(COV2App& app, QWidget* parent);
    ~CChildView() override;

    // --- the packet worker ---
    void StartWorker();
    // Clears the run flag, wakes the worker and joins it; packets left are deleted.
    void StopWorker();
    // Hands a packet to the worker (any thread, never blocks). A waiting quote of the same stock
    // and feed is replaced; past the queue's cap the packet is dropped.
    void PushPacket(std::unique_ptr<ov::Packet> packet);
    // Packets waiting for the worker now, and those dropped at the cap so far.
    std::size_t QueuedCount() const;
    std::size_t DroppedCount() const;
    // Handles one packet on the calling thread (the worker, or a test).
    void ProcessPacket(const ov::Packet& packet);
    std::size_t ProcessedCount() const;

    // --- layout ---
    void ComputeLayout();
    void MoveChildWindows();
    const ViewLayout& Layout() const { return layout_; }
    // The splitter bar between the stock list and the balance pane keeps the ratio.
    double SplitRatio() const;
    void SetSplitRatio(double ratio);
    ov::CMySplitter* Splitter() const { return splitter_; }

    // --- panes ---
    QWidget* PaneWidget(Pane pane) const;
    ovp::Hwnd PaneHandle(Pane pane) const;
    // Puts a pane's own window in its slot (replacing the named frame); GUI thread. Only before
    // the worker starts, which reads the slots without a lock: later it is refused (false).
    bool InstallPane(Pane pane, std::unique_ptr<ovp::WidgetWindow> window);
    QWidget* Control(int id) const;
    // The calls the view makes on its panes (null while a slot holds a window without them).
    OrderBookSlot* OrderBook() const;
    OrderEntrySlot* OrderEntry() const;
    ChartSlot* ChartPane() const;
    BalanceSlot* BalancePane() const;
    // The pop-out windows that follow the view (they register themselves; any thread).
    ChartPopouts& Popouts() { return popouts_; }
    // The replay player, the training and the practice frame the view opened; the player takes
    // the relay's replies for it, sent while it is open (any thread).
    TrainingWindows& Windows() { return windows_; }
    // Shows a 4000 notice or 4001 page (GUI thread; one at a time, in their order). Tests replace
    // the page's HTML dialog (and the consent page's), which need a web engine, with a runner.
    void ShowBox(std::unique_ptr<ov::Packet> box);
    void SetPageRunnerForTesting(std::function<void(const ov::Packet&)> runner) { pageRunner_ = std::move(runner); }
    // The holding of the current stock the view chose (GUI thread).
    const std::optional<CJanData>& CurrentHolding() const { return holding_; }
    // Runs the band's category menu at a screen point and returns the chosen command, 0 for none;
    // a plain Qt menu unless a test sets another (GUI thread).
    std::function<int(const std::vector<ov::grid::MenuItem>&, QPoint)> menuRunner;
    static const std::vector<ov::grid::MenuItem>& CategoryMenuItems();
    // Where the view's commands send to the relay server: the frame's session unless a test sets
    // another sink (GUI thread).
    bool SendToRelay(const ov::Packet& packet);
    void SetRelaySinkForTesting(std::function<bool(const ov::Packet&)> sink) { relaySink_ = std::move(sink); }

    // --- the current stock (any thread; copies) ---
    std::u16string CurrentCode() const;
    // Where the packets of the current stock went: what the panes' models took. The worker
    // counts; tests and the benchmark read.
    struct Routed {
        std::atomic<long> orderBook{0}, orderEntry{0}, header{0}, chart{0}, tile{0}, popouts{0}, player{0}, material{0},
            balanceCharts{0}, notices{0}, chartRequests{0}, listChanges{0};
    };
    const Routed& RoutedCounts() const { return routed_; }
    // The page the chart pane shows (1 stock chart, 2 O chart, 3 PXR chart, 4 stock tile).
    std::atomic<int> chartPage{1};

    // What the band's header draws: a snapshot the worker replaces whole.
    using Header = StockHeader;
    std::shared_ptr<const Header> HeaderSnapshot() const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    // CChildView/Routes.cpp: a command or a message goes to the first area that takes it.
    void OnCommand(int id);
    // CChildView/Controls.cpp
    void CreateControls();
    void PlaceControls();
    bool OnWindowCommand(int id);
    // The areas, each in its file of CChildView/: true when the command was the area's.
    bool OnStrategyCommand(int id);                 // Strategy.cpp
    bool OnBookCommand(int id);                     // BookMenu.cpp
    bool OnListEditCommand(int id);                 // ListCommands.cpp
    bool OnListCommand(int id);                     // Lists.cpp
    bool OnPopupCommand(int id);                    // Popups.cpp
    void RouteViewMessages(ovp::MessageRouter& r);  // Messages.cpp
    void RouteStrategyMessages(ovp::MessageRouter& r);
    void RouteListMessages(ovp::MessageRouter& r);
    void RoutePopupMessages(ovp::MessageRouter& r);
    // CChildView/Strategy.cpp: the registration popups (one open at a time) and the deletions.
    void OpenCurrentStrategy();
    void OpenBookStockPopup(PopupKind kind);
    void OpenStrategyPopup(const std::u16string& code, int loanDate);
    void OpenAutoTradePopup(const std::u16string& code, int price);
    void OpenClosingTradePopup(const std::u16string& code, int price);
    void DeleteStrategy(int command);
    // CChildView/BookMenu.cpp and ListCommands.cpp: the member's lists.
    void SendAlarmPrice(const std::u16string& code, int price);
    std::u16string BookCode() const;
    void SetBandCheck(int id, bool on);
    void LogListChange(const char* format, const std::u16string& code, const std::u16string& group);
    bool SendGroupChange(const std::u16string& code, bool add);
    bool AddToWatchList(const std::u16string& code);
    void OnRemoveWatch();
    void OnAlarmToggle();
    void OnRemoveAlarm();
    bool AddToClosePriceList(const std::u16string& code);
    void OnRemoveClosePrice();
    // CChildView/Messages.cpp
    ovp::LRESULT OnViewPacket(ovp::WPARAM code, ovp::LPARAM lParam);
    void OnNotify(std::unique_ptr<ov::Packet> notice);
    void OnListChanged(ovp::WPARAM list);
    // A stock chosen anywhere (UM_SELECT_STOCK): the order entry's stock; its snapshot makes it
    // current everywhere.
    void OnSelectStock(std::shared_ptr<const ov::Packet> stock);
    // A balance row (UM_SELECT_BALANCE) or an open order (UM_SHOW_BALANCE) chosen in a grid.
    void OnSelectBalance(const ov::grid::GridMessage& chosen);
    void OnShowBalance(const ov::grid::GridMessage& chosen);
    // The first holding of the code becomes the current one (none when it is not held).
    void ChooseHoldingOf(std::u16string_view code);
    // The holding again after the balance list changed: by its key, else by the current code.
    void RefindHolding();
    // The band's check buttons for the current stock (GUI thread).
    void ShowStockChecks();
    void SaveScreenshotLater();
    // The end of a drag of the view's splitter: the stock list and the balance pane follow the bar.
    void OnSplitterMoved(ovp::Hwnd splitter);
    void OnTimer(ovp::UINT_PTR id);
    // CChildView/HtmlDialogs.cpp
    void OpenCalendar();
    void OpenClosingSearch();
    // The service's web address (ServiceUrl in [web] of ovtrader.ini), ending in '/'.
    QString ServiceAddress() const;
    // A page in the program's own page window (modeless, with a caption; ESC or the page's
    // close command closes it).
    void OpenPageWindow(std::u16string_view title, const QString& url);
    void ShowWebPage(const ov::Packet& page);
    // The live-broadcast consent page at the view's corner + (100, 100), 800 x 602 (modeless).
    void ShowConsentPage();
    // A relay notice (4000, TIT set) in the notice popup over the view, until the user closes it.
    void ShowNotice(const ov::Packet& notice);
    void OnPageCommand(std::unique_ptr<ov::Packet> command);
    // CChildView/Packets.cpp
    struct KindHandler {
        ov::PacketKind kind;
        void (CChildView::*handle)(const ov::Packet&);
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
    void RequestBalanceChart(CMainFrame& frame, int chartId, const std::u16string& code);
    void PublishHeader();

    void DrawStockHeader(class QPainter& p, bool background);
    void CreatePanes();
    void CreateSplitter();
    // CChildView/Panes.cpp: the panes whose own windows exist take their slots.
    void InstallPanes();
    // The stock-list pane's alarm bar takes the current stock (worker; posts the master).
    void SelectAlarmStock(const std::u16string& code);
    // The material and memo pane takes a material text of the current stock (GUI thread).
    void ShowMaterial(const ov::Packet& material);
    // The stock-button strip again from the hub's recent list (GUI thread).
    void RebuildStockButtons();
    // The category menu chooses a category (its button checked; a request when it changes).
    void SelectCategory(int category);
    // The stock-list pane fills its watch-list groups and asks for its category again.
    void RequestCategory();
    // The band's scroll buttons move the category strip one button left or right.
    void ScrollCategoryMenu(bool left);

    COV2App& app_;
    std::optional<CJanData> holding_;  // GUI thread
    bool registrationOpen_ = false;    // a registration popup or deletion question is open
    ViewLayout layout_;
    double splitRatio_ = kInitialSplitRatio;  // until the splitter exists
    ov::CMySplitter* splitter_ = nullptr;     // a child: destroyed with the view
    std::array<QWidget*, static_cast<std::size_t>(Pane::Count)> panes_{};
    std::map<int, QWidget*> controls_;
    ovp::Hwnd alarmBar_{};  // set before the worker starts; the worker posts to it
    QPixmap band_, grip_, logo_, brokerMark_;
    bool painted_ = false;

    // The worker's side.
    std::mutex viewLock_;  // the current stock's record, for one packet at a time
    CurrentStock current_;
    Routed routed_;

    // Notices and pages waiting for the one on show (GUI thread).
    std::deque<std::unique_ptr<ov::Packet>> boxes_;
    bool boxOpen_ = false;
    std::function<void(const ov::Packet&)> pageRunner_;
    std::function<bool(const ov::Packet&)> relaySink_;

    ChartPopouts popouts_;
    TrainingWindows windows_;
    LiveCommands live_;
    // Last: it stops before the state its handler reaches goes.
    ov::PacketWorker worker_{[this](const ov::Packet& p) { ProcessPacket(p); }, std::make_unique<ViewQueue>()};
};

}  // namespace ovui
