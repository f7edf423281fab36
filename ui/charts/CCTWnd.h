#pragma once
// The main view's chart pane: a 25-px strip of tabs over the window of the current tab: the stock
// tile (tab 4, the icon at the left, shown at first when there is one, else the stock chart), the
// stock chart (1), the O chart (2) and the reverse chart (3). Picking a chart tab asks the relay server for its bars
// (3011 with the tab's chart id: D/400 for 1 and 2, PXR for 3); picking the current tab does nothing. The view's worker
// hands the pane the chart answers of ids 1, 2 and 7, which load into the tab of that id whether it is shown or not,
// the current stock's trades, which go to the tab on show, and the current stock's record for the tile. Worker calls
// touch only the tabs' models and the tile's waiting record; the windows repaint on the GUI thread, at most once a
// frame while trades stream in. The pane tells the view which page it shows through the page sink.
// A chart tab's window is made when the tab is first shown (the models from the start): the pane
// opens on the tile, and three chart windows that nobody may look at cost a program's start.
#include <atomic>
#include <memory>
#include <mutex>

#include "common/ui/tiles/CSTKItem.h"
#include "platform/window/WidgetWindow.h"
#include "ui/charts/CCTChart.h"
#include "ui/charts/CCTOChart.h"
#include "ui/core/app/FramePacer.h"
#include "ui/core/slots/PaneSlots.h"

namespace ovui::charts {

class CCTWnd : public ovp::WidgetWindow, public ChartSlot {
public:
    static constexpr int kStripHeight = 25;
    static constexpr int kTileTabWidth = 30;

    // `tile` (may be null) is the stock tile the program makes for page 4; the pane owns it.
    CCTWnd(ChartHost& host, ov::tiles::CSTKItem* tile = nullptr, QWidget* parent = nullptr);

    // Shows a tab (1..4) and asks for its bars; the current tab again does nothing.
    void SelectTab(int tab);
    int CurrentTab() const { return tab_.load(); }
    // The tab under x in a strip `width` wide: the tile's drawn 30 px, then three equal tabs.
    static int TabAtX(int x, int width);

    void OnChartPacket(const ov::Packet& packet) override;
    void OnQuote(const ov::Packet& trade) override;
    void SetPageSink(PageSink sink) override;
    // Any thread: the newest record waits for the GUI thread, which gives it to the tile.
    void SetTileRecord(std::shared_ptr<const ov::tiles::TileData> record) override;

    // The chart tabs' windows, made by the first call (hidden unless their tab is current).
    CCTChart* StockTab();
    CCTOChart* OTab();
    CCTRChart* ReverseTab();
    ov::tiles::CSTKItem* tile = nullptr;
    // Strip paints so far (a click on the current tab adds none).
    int stripPaints = 0;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    // The window of a tab (1..4), made for a chart tab when `make`, else null until made.
    QWidget* TabWindow(int tab, bool make);
    void PlaceCurrent();
    // The model of a chart id (1, 2 or 7), null for another.
    ChartModel* ModelOf(int chartId) const;

    ChartHost& host_;
    CCTChart* stockTab_ = nullptr;
    CCTOChart* oTab_ = nullptr;
    CCTRChart* reverseTab_ = nullptr;
    std::atomic<int> tab_{1};
    PageSink sink_;
    // Read by the worker: set before it runs, never changed.
    std::shared_ptr<ChartModel> models_[3];
    // The tile's record from the worker, waiting for the GUI thread, and whether the pane was told.
    std::mutex tileLock_;
    std::shared_ptr<const ov::tiles::TileData> tileRecord_;
    bool tilePosted_ = false;
    FramePacer tilePaints_;
};

}  // namespace ovui::charts
