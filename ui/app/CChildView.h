#pragma once
// The main view: the one client window of the main frame. It owns every pane of the trading screen
// and lays them out from its client size (CChildView/ViewLayout), paints the caption strip, the
// band with the current stock's header and the status band, carries the caption, band and
// status-band controls, and routes its commands and window messages to the areas it owns, each a
// class of its own given only what it uses: the strategy commands (StrategyCommands), the member's
// lists (StockLists), the pop-out charts (ChartPopouts), the popups and pages (ViewPopups), the
// training windows (TrainingWindows, with their handles in OpenWindows), the live broadcast
// (LiveCommands) and the chosen holding (HoldingChoice). Its packet worker spreads relay packets
// over the panes (ViewPackets), which keeps the current stock (CurrentStock).
//
// Threads: the widget, its panes and its controls live on the GUI thread. PushPacket may be
// called from any thread; the worker takes packets one at a time and reaches the GUI only by
// posting (a header repaint, a notice or page to show). It never waits for a box the user has
// open, so the feed goes on behind it and the view's queue stays bounded (ViewQueue). The GUI
// thread never waits for the worker's lock. Panes whose own windows are not built yet stand as
// named frames (PaneFrame); every pane is in its slot before the worker starts.
#include <QPixmap>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "common/packet/Packet.h"
#include "common/packet/PacketWorker.h"
#include "common/ui/TextCache.h"
#include "platform/window/WidgetWindow.h"
#include "ui/app/CChildView/ChartPopouts.h"
#include "ui/app/CChildView/CurrentStock.h"
#include "ui/app/CChildView/HoldingChoice.h"
#include "ui/app/CChildView/LiveCommands.h"
#include "ui/app/CChildView/StockLists.h"
#include "ui/app/CChildView/StrategyCommands.h"
#include "ui/app/CChildView/TrainingWindows.h"
#include "ui/app/CChildView/ViewLayout.h"
#include "ui/app/CChildView/ViewPackets.h"
#include "ui/app/CChildView/ViewPopups.h"
#include "ui/app/CChildView/ViewQueue.h"
#include "ui/core/app/FramePacer.h"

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

struct AppViewHosts;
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
        kScrollLeft = StockLists::kScrollLeft,
        kScrollRight = StockLists::kScrollRight,
        kGuide = 116,
        kSettings = ViewPopups::kSettings,
        kCalendar = ViewPopups::kCalendar,
        kOChart = ChartPopouts::kOChart,
        kFeatured = 120,
        kCloseSearch = ViewPopups::kCloseSearch,
        kPlayer = TrainingWindows::kPlayer,
        kRemote = 125,
        kInquiry = 128,
        kConsentOff = LiveCommands::kConsentOff,
        kConsentOn = LiveCommands::kConsentOn,
        kLiveEnd = LiveCommands::kLiveEnd,
        kOnAir = 410,
        kFavorite = StockLists::kFavorite,
        kAlarm = StockLists::kAlarm,
        kClosePrice = StockLists::kClosePrice,
        kMenuButton = StockLists::kMenuButton,
    };
    // The help pages of buttons that are not the view's own (the alarm bar's, the practice
    // window's), as OpenWebPage takes them beside the page commands.
    enum HelpPage { kAlarmHelp = -1, kPracticeHelp = -2 };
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
    void ProcessPacket(const ov::Packet& packet) { packets_.Process(packet); }
    std::size_t ProcessedCount() const;

    // --- layout ---
    void ComputeLayout();
    void MoveChildWindows();
    const ViewLayout& Layout() const { return layout_; }
    // The splitter bar between the stock list and the balance pane keeps the ratio.
    double SplitRatio() const;
    void SetSplitRatio(double ratio);
    ov::CMySplitter* Splitter() const { return splitter_; }

    // The service's page of a button (by its command, or a help page): false for another
    // command. GUI thread.
    bool OpenWebPage(int id);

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
    // The popups and pages the view shows (GUI thread).
    ViewPopups& Popups() { return popups_; }
    // The member's lists as the band and the lists' menus change them (GUI thread).
    StockLists& Lists() { return lists_; }
    // The holding of the current stock the view chose (GUI thread).
    const HoldingChoice& Holding() const { return holding_; }
    // The strategy commands of the buy panel, the grids, the book's menu and the pages (GUI thread).
    StrategyCommands& Strategy() { return strategy_; }
    // The order book's state (null without a book) and stock (the view's without a book).
    std::shared_ptr<const OrderBookState> BookState() const;
    std::u16string BookCode() const;
    // The stock-list pane's alarm bar, which takes the current stock (set before the worker starts).
    ovp::Hwnd AlarmBar() const { return alarmBar_; }
    // The band's scroll buttons move the category strip one button left or right.
    void ScrollCategoryMenu(bool left);
    // The band's recent stocks and the open drop lists follow a holding chosen, a moment later.
    void RebuildStockButtonsSoon() { SetTimer(kTimerStockButtons, 100); }
    // Where the view's commands send to the relay server: the frame's session unless a test sets
    // another sink (GUI thread).
    bool SendToRelay(const ov::Packet& packet);
    void SetRelaySinkForTesting(std::function<bool(const ov::Packet&)> sink) { relaySink_ = std::move(sink); }

    // --- the current stock (any thread; copies) ---
    std::u16string CurrentCode() const { return packets_.CurrentCode(); }
    // Where the packets of the current stock went: what the panes' models took.
    using Routed = ViewPackets::Routed;
    const Routed& RoutedCounts() const { return packets_.Counts(); }
    // The page the chart pane shows (1 stock chart, 2 O chart, 3 PXR chart, 4 stock tile).
    std::atomic<int> chartPage{1};

    // What the band's header draws: a snapshot the worker replaces whole.
    using Header = StockHeader;
    std::shared_ptr<const Header> HeaderSnapshot() const { return packets_.Header(); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    // A command or a message goes to the first area that takes it.
    void OnCommand(int id);
    // The caption, band and status-band controls, and the commands the view takes itself.
    void CreateControls();
    void PlaceControls();
    bool OnWindowCommand(int id);
    void RouteViewMessages(ovp::MessageRouter& r);
    ovp::LRESULT OnViewPacket(ovp::WPARAM code, ovp::LPARAM lParam);
    // After a relay login that was not the first: the shown stock and the pop-out charts.
    void AskShownAgain();
    void OnNotify(std::unique_ptr<ov::Packet> notice);
    void OnListChanged(ovp::WPARAM list);
    // The band's check buttons for the current stock (GUI thread).
    void ShowStockChecks();
    void SaveScreenshotLater();
    // The end of a drag of the view's splitter: the stock list and the balance pane follow the bar.
    void OnSplitterMoved(ovp::Hwnd splitter);
    void OnTimer(ovp::UINT_PTR id);
    // The header's fonts with their ascents, made once: the header is drawn every frame of a
    // trading stock.
    struct HeaderFont {
        QFont font;
        qreal ascent = 0;
        int wholeAscent = 0;  // QFontMetrics'
    };
    void DrawStockHeader(class QPainter& p, bool background);
    // One header text with its baseline at (x, base) in `font`; its advance.
    int DrawHeaderText(class QPainter& p, const HeaderFont& font, int x, int base, const QString& text);
    void RepaintHeader();
    void CreatePanes();
    void CreateSplitter();
    // The panes whose own windows exist take their slots.
    void InstallPanes();
    // The material and memo pane takes a material text of the current stock (GUI thread).
    void ShowMaterial(const ov::Packet& material);
    // The stock-button strip again from the hub's recent list (GUI thread).
    void RebuildStockButtons();
    // The category menu chooses a category (its button checked; a request when it changes).
    void SelectCategory(ov::Category category);
    // The stock-list pane fills its watch-list groups and asks for its category again.
    void RequestCategory();

    // The band's recent stocks and the open drop lists follow a holding chosen, a moment later.
    static constexpr ovp::UINT_PTR kTimerStockButtons = 2011;

    COV2App& app_;
    ViewLayout layout_;
    double splitRatio_ = kInitialSplitRatio;  // until the splitter exists
    ov::CMySplitter* splitter_ = nullptr;     // a child: destroyed with the view
    std::array<QWidget*, static_cast<std::size_t>(Pane::Count)> panes_{};
    std::map<int, QWidget*> controls_;
    ovp::Hwnd alarmBar_{};  // set before the worker starts; the worker posts to it
    QPixmap band_, grip_, logo_, brokerMark_;
    bool painted_ = false;
    // While the view installs its own panes they are placed once, after the last of them.
    bool installingPanes_ = false;
    // The header is drawn again at most once a frame: a stock that trades faster than the screen
    // draws shows its latest trade (the worker posts once until the GUI thread took the post).
    FramePacer headerPaints_{[this] { RepaintHeader(); }};
    // The header's texts laid out once while they stay the same (the name all the time, the
    // prices often), its figures from kept glyphs.
    ov::TextCache headerTexts_;
    std::optional<std::array<HeaderFont, 2>> headerFonts_;  // the big one, the small one
    // The band's one-pixel column stretched to the view's width once per width, not each paint.
    QPixmap bandWide_;

    std::function<bool(const ov::Packet&)> relaySink_;

    // What each area may call of the view and the program (ui/app/AppViewHosts.h), made before
    // the areas and gone after them.
    std::unique_ptr<AppViewHosts> hosts_;
    // The areas the view routes to.
    HoldingChoice holding_;
    ChartPopouts popouts_;
    TrainingWindows windows_;
    ViewPopups popups_;
    LiveCommands live_;
    StrategyCommands strategy_;
    StockLists lists_;
    // The worker's handling of each packet (after the areas it hands packets to).
    ViewPackets packets_;
    // Last: it stops before the state its handler reaches goes.
    ov::PacketWorker worker_{[this](const ov::Packet& p) { ProcessPacket(p); },
                             std::make_unique<ViewQueue>([this] { return packets_.CurrentCode(); })};
};

}  // namespace ovui
