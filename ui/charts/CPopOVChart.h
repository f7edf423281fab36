#pragma once
// The pop-out O chart: a free-floating window with its own stock, period, candle, volume and O
// chart panes over one series, opened from the main view as often as the user likes, each with its
// own chart id. It is in the view's pop-out list (class "OVCHART2-POP") from its construction to
// its destruction. The view's worker never calls it: it posts the window its chart data, saved
// drawings and trades (UmPopoutPacket) and the view's stock changes (UM_SELECT_STOCK), and the
// window applies them on the GUI thread between two paints; a post to a window closed meanwhile is
// dropped. The user's drawings are kept on the relay server per stock (8102): saved when the stock
// changes and on EXIT, only for a stock whose drawings were loaded or edited here, and read back
// with the stock's chart data. GUI thread.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPixmap>
#include <QRect>

#include "common/ui/COVEdit.h"
#include "common/ui/picker/CPickerOwner.h"
#include "ui/charts/COVChartOV.h"
#include "ui/charts/COVChartWnd.h"
#include "ui/core/slots/PopoutList.h"

namespace ov {
class CBitButton;
class COVSliderCtrl;
}  // namespace ov
namespace ovp {
class ResourceTable;
}  // namespace ovp

namespace ovui::charts {

// What the pop-out needs of the program beside its chart host.
struct PopChartServices {
    PopoutList* popouts = nullptr;
    // The configuration value of a key (empty when unset) and its replacement.
    std::function<std::u16string(std::string_view)> config;
    std::function<void(std::string_view, const std::u16string&)> setConfig;
    // Writes config.dat (a failed write is told to the user there).
    std::function<void()> saveConfig;
    // To the engine.
    std::function<void(const ov::Packet&)> toEngine;
    // What the stock pickers offer: the master by name and the recent stocks; the main window
    // hears of their drop lists.
    std::function<ov::picker::StockList()> stocks;
    std::function<ov::picker::StockList()> recentStocks;
    ovp::Hwnd mainWindow;
    // The drawings' save to the relay server: false when it could not go (no connection). Unset:
    // through the chart host, taken as sent.
    std::function<bool(const ov::Packet&)> sendSave;
    // A line for the user's log strip (its level: 0 for what a lost connection cost).
    std::function<void(int level, const std::u16string& text)> log;
    // How the stock list shows its stocks (0 tiles, 1 grid): a stock chosen while it shows tiles
    // brings the window to the front; in the grid the user keeps stepping through the rows there.
    // Unset: never brought.
    std::function<int()> listViewMode;
    // The program's caption faces (312 exit, 313 maximise, 315 restore, 314 minimise) and its size
    // grip (349). Unset: the common title bar's faces, and a drawn grip.
    const ovp::ResourceTable* captionBitmaps = nullptr;
};

// Where a pop-out opens on a desktop of `desktop` size: the stored "x,y,w,h" (`PopChartSize`)
// gives the size only, centred; a size wider than the desktop (with its frame) takes the full
// width at x 0, one taller takes the desktop's height less 50 at y 0. A text that does not hold
// four numbers or whose width or height is under 100 px opens at the default size, centred.
QRect PopChartPlacement(std::u16string_view stored, QSize desktop);

// The storage text of a list of lines: "TYPE|X|PRICE1|DATE1|TIME1|PRICE2|DATE2|TIME2$" per line,
// prices 12 digits, dates 8 and times 6 with leading zeros, unused fields empty.
std::u16string LinesStorageText(const std::vector<ChartLine>& lines);
// The lines of a storage text; records that are not well-formed or of another kind than H, V, L
// and M are skipped.
std::vector<ChartLine> LinesFromStorage(std::u16string_view text);

class CPopOVChart : public COVChartWnd {
public:
    static constexpr std::string_view kClassName = kPopoutChartClass;
    // Own commands, apart from the inherited period, average and zoom controls.
    static constexpr int kExit = 1104, kMax = 1105, kMin = 1106, kPin = 1117;
    static constexpr int kPointer = 141, kMultiBuy = 142, kHorizontal = 143, kSegment = 144, kVertical = 145,
                         kClear = 149;
    static constexpr int kTitleHeight = 25, kHeaderHeight = 52;
    // The smallest window at which nothing of its layout lies over anything else.
    static constexpr int kMinWidth = 800, kMinHeight = 520;
    // Edit 131, wide enough for "1,200" whole.
    static constexpr int kCountEditWidth = 46;

    CPopOVChart(ChartHost& host, PopChartServices services, int chartId);
    ~CPopOVChart() override;

    int ChartId() const { return model_->ChartId(); }
    std::u16string Code() const { return model_->Code(); }
    COVChartOV* OChart() const { return oChart_; }

    // Makes the stock current: the previous stock's drawings are saved (when there is something of
    // them to keep), the panes' lines cleared, and the bars asked with the stored drawings.
    void SelectStock(const std::shared_ptr<const ov::Packet>& master);
    // What the view posts: 3011 chart data (DATA decoded), 8102 drawings, 2002 a trade.
    void TakePacket(int kind, const ov::Packet& p);
    // 8102 to the relay server with the three panes' lines and the average toggles of the stock.
    void SaveDrawings();
    void LoadDrawings(const ov::Packet& p);
    // EXIT: the drawings, the visible bar count and config.dat saved, the engine told to read it
    // again, then the window closes.
    void Exit();
    void SetTool(int tool);
    int Tool() const { return tool_; }
    // Cursor tracking (timer 1411) with the cursor in window coordinates: the pointer's cross-hair,
    // tooltip and zoom band, or the guide and labels of the drawing tool.
    void TrackCursor(QPoint at) override;
    // True while the tracked cursor lies over the candle or the volume plot.
    bool OverPlots() const { return overPlots_; }
    // A pane's plot in window coordinates: the pane less its value axis and its time strip.
    QRect PlotOf(const COVBaseChart* pane) const;
    // The lines of the stock were loaded or edited here: they are worth saving.
    bool DrawingsKnown() const { return drawingsKnown_; }

    // The window less its dark sizing frame: the title strip, header, panes and bottom strip fill
    // it, in window coordinates.
    QRect ClientRect() const;
    void RecalcLayout() override;
    void RepaintPanes() override;
    // The date under the vertical guide shows 1 px under the volume plot, in its time strip.
    int DateTipTop() const override;
    // A zoom recomputes the recommended lines from the bars as they are now (live quotes may have
    // added days since the load) and refills the O chart's edits.
    void ViewZoomed() override;
    // The pop-out's own zoom drag keeps both end bars: towards newer bars it shows them; towards
    // older bars too, unless the drag spans under 20 px, which shows the whole series (so a short
    // flick back zooms out); within one bar the whole series.
    std::pair<int, int> DragView(int from, int to, int span, int count) const override;

    // The O chart pane with the pointer tool (client coordinates of the pane): a press at a
    // positive percent places the target line there and turns its follow on or off, at a negative
    // one the stop line; while a follow is on, the cells, counts and the edit follow the percent
    // under the mouse and the line stays.
    void PressOnOChart(QPoint local);
    void TrackOChart(QPoint local);
    // A value typed into the O chart's target or stop edit (Enter or leaving it) places that line
    // and ends its follow; a positive stop is taken as its negative.
    void CommitTarget();
    void CommitStop();
    bool TargetFollow() const { return targetFollow_; }
    ov::CBitButton* TitleButton(int id) const;
    ov::CBitButton* ToolButton(int id) const;
    bool StopFollow() const { return stopFollow_; }
    // Edit 131: the visible bar count; Enter with a positive number shows that many.
    ov::COVEdit* CountEdit() const { return countEdit_; }
    ov::picker::CStkWnd* CodePicker() const { return codePicker_; }
    // Slider 112: the O chart's percent range.
    ov::COVSliderCtrl* PercentSlider() const { return pctSlider_; }
    void ApplyCountEdit();

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The pointer tool zooms; a drawing tool draws on the candle or volume plot instead.
    bool PressOnPane(COVBaseChart* pane, QPoint windowPoint) override;

private:
    void MakeButtons();
    void OnOwnCommand(int id);
    // A line drawn on a pane: kept, repainted, worth saving.
    void AddLine(COVBaseChart* pane, ChartLine line);
    void EndSegment(COVBaseChart* pane);
    COVBaseChart* PaneUnderCursor() const;
    // What a drawing tool shows while the cursor moves: its guide line, the value beside the value
    // axis and the bar's date under the volume plot, each only where the tool has a use for it.
    void TrackTool(QPoint at);
    void ShowValueTip(QPoint at, const COVBaseChart* pane, std::int64_t value);
    void ShowDateTip(QPoint at, const ov::TICK* bar);
    // The vertical guide spans the three panes under the pointer, else the candle and volume plots.
    void PlaceGuides();
    // A multi-buy line's ladder follows the strategy settings as they are now (the settings dialog
    // may have changed them since the line was placed).
    void RefreshLadder();
    void RequestBars(bool withDrawings);
    void AfterLoad();
    void ApplyTrade(const ov::Packet& p);
    // What the trades since the last paint moved: the header band always, the panes when due.
    void PaintTrades();
    // The box right of edit 131 that shows "/" and the number of bars.
    QRect CountBox() const;
    std::optional<PopoutList::Registration> registration_;
    PopChartServices services_;
    COVChartOV* oChart_ = nullptr;
    ov::CMySplitter* splitter2_ = nullptr;
    // EXIT, MAX (pressed: maximised), MIN, PIN (pressed at the start; only its face changes).
    ov::CBitButton* titleButtons_[4] = {};
    ov::CBitButton* toolButtons_[6] = {};
    QPixmap logo_;
    // The size grip in the bottom-right corner: the diagonal size cursor over it, and a drag there
    // resizes the window.
    class Grip;
    Grip* grip_ = nullptr;
    // The pickers (101 by code, 102 by name) tell their choice to a hidden window of their own:
    // their message shares its number with the view's stock change, which carries another payload.
    std::unique_ptr<ov::picker::CPickerOwner> pickerOwner_;
    ov::picker::CStkWnd* codePicker_ = nullptr;
    ov::picker::CStkWnd* namePicker_ = nullptr;
    ov::COVSliderCtrl* pctSlider_ = nullptr;
    ov::COVEdit* countEdit_ = nullptr;
    bool targetFollow_ = false, stopFollow_ = false;
    double lastPercent_ = -1.0;
    double candleRatio_ = -1.0, volumeRatio_ = -1.0;
    int tool_ = kPointer;
    bool overPlots_ = false;
    QCursor toolCursor_;  // what a drawing tool shows over the plots
    bool drawingsKnown_ = false;
    // The codes of the drawings asked, oldest first: the server answers each request in turn, by
    // chart id only, so an answer is the oldest one's; it is taken only when that is the stock
    // shown.
    std::deque<std::u16string> drawingsAsked_;
    QPoint moveFrom_{-1, -1};
    bool panesDue_ = false;
    // Trades repaint at most once a frame.
    FramePacer tradePaints_{[this] { PaintTrades(); }};
};

}  // namespace ovui::charts
