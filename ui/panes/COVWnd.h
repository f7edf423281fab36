#pragma once
// The stock-list pane: the stocks of the current category as tiles or as a grid, with a top band
// for the view mode, the market filter, "매수강도적용", the watch-list group, the watch-list
// editor and a refresh. It asks the relay server for the category (3014), shows what the hub
// collected when the list is complete, and refreshes the category's codes every 60 s (3024).
//
// The hub tells it by messages to its handle (any thread may post them): UM_PACKET(1) after the
// relay login, UM_PACKET(3014, END) when a list is complete, UM_PACKET(3023, 3009) when the
// watch-list groups were reloaded, UM_LIST_CHANGED to request the category again. GUI thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QRect>

#include "common/ui/CToolTipCtrl.h"
#include "common/ui/grid/COVListCtrl.h"
#include "common/ui/grid/QuoteNotices.h"
#include "common/ui/tiles/TileModel.h"
#include "platform/window/WidgetWindow.h"
#include "ui/core/slots/ChangedRecords.h"
#include "ui/panes/CategoryRequest.h"

class QComboBox;
class QCheckBox;
class QPushButton;

namespace ov {
class CBitButton;
namespace tiles {
class COVTile;
class COVTime;
}  // namespace tiles
}  // namespace ov

namespace ovui {

class CAlarmTopReg;
class PaneHub;

class COVWnd : public ovp::WidgetWindow {
public:
    enum Id {
        kTileView = 101,
        kGrid = 102,
        kTimePicker = 103,
        kTileButton = 104,
        kGridButton = 105,
        kBuyStrength = 106,
        kMarket = 107,
        kPlus = 108,
        kGroup = 109,
        kRefresh = 110,
        kAlarmBar = 111,
    };
    static constexpr ovp::UINT_PTR kRefreshTimer = 5647;
    static constexpr int kRefreshMs = 60000;
    static constexpr int kSortCellWidth = 100;

    COVWnd(PaneHost link, std::filesystem::path layoutFolder, QWidget* parent = nullptr);
    ~COVWnd() override;

    // --- what the category menu and the main view call ---
    void RequestCategory();
    void FillGroupCombo();
    std::optional<ov::Packet> GetSelectedGroup();
    CategoryFilter Filter();

    // --- what the hub's notices do ---
    void OnLoginDone();
    void OnListComplete();
    void OnGroupsReloaded();

    void OpenWatchListEditor();
    // Runs the watch-list editor with its parameter packet ({WW, HH}); returns its end code and
    // leaves the edited list in the packet's DATA. Tests and the main view put the editor here.
    std::function<int(ov::Packet& params)> watchListEditor;
    // The past-time list (3016) is asked for by the time picker.
    std::function<void()> pastTimeRequest;
    // Where a clicked tile selects its stock.
    ovp::Hwnd mainView;

    // --- view mode and the tile sort bar ---
    void SetViewMode(int mode);
    void ClickSortBar(int x);
    int SortDirection() const;
    int SortKey() const;
    // A category record's quote or strip changed (UM_PACKET 2002 or 3024, lParam the stock's
    // packed code, 0 for any), or the hub left the codes of changed stocks to be taken with
    // takeQuotes (UM_STOCK_LIST_QUOTES, posted once until they are taken): what comes within
    // kQuoteFoldMs of the first is folded into one pass in which the shown tiles of the named
    // stocks, or in the grid view their rows, take fresh snapshots and repaint, so 1,000 quotes a
    // second repaint a tile at most 20 times a second.
    static constexpr int kQuoteFoldMs = 50;
    void OnQuoteChanged(ovp::LPARAM packedCode = 0);
    void RefreshQuotes();
    // Takes every code the hub left since the last take (any kind: the pane refreshes from the
    // record). Empty: the hub's codes come by UM_PACKET alone.
    std::function<std::vector<ChangedRecords::Key>()> takeQuotes;
    // Every shown tile takes a new snapshot of its record, copied under the hub's lock.
    void RefreshTiles();

    // --- what tests and the screenshots read ---
    QString TimeText() const { return timeText_; }
    // The grid view's list, built on first use unless it is built.
    ov::grid::COVListCtrl* Grid();
    QComboBox* GroupCombo() const { return group_; }
    QComboBox* MarketCombo() const { return market_; }
    QCheckBox* BuyStrengthBox() const { return buyStrength_; }
    QRect ListArea() const { return listArea_; }
    CAlarmTopReg* AlarmBar() const { return alarmBar_; }
    ov::tiles::COVTile* Tiles() const { return tiles_; }
    ov::tiles::COVTime* TimePicker() const { return timePicker_; }

    // "YYYYMMDDhhmmss..." -> "MM/DD hh:mm"; empty when the text is too short.
    static QString FormatListTime(const std::u16string& text);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void ShowList();
    void Layout();
    void SetUpGridTipsAndImages();
    void OnCommand(int id);
    void OnRefreshTimer();
    std::vector<ov::grid::RowPtr> CategoryRows(ov::Category category);
    std::vector<std::shared_ptr<const ov::tiles::TileData>> CategoryTiles();
    void RebuildTiles();
    int SortSetting(const char* prefix, ov::Category category) const;
    void SetSortSetting(const char* prefix, ov::Category category, int value);

    PaneHost link_;
    std::filesystem::path layoutFolder_;  // where the grid keeps its column layouts
    std::unique_ptr<PaneHub> gridHub_;
    ov::CBitButton* tileButton_ = nullptr;
    ov::CBitButton* gridButton_ = nullptr;
    ov::CBitButton* plus_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QComboBox* group_ = nullptr;
    QComboBox* market_ = nullptr;
    QCheckBox* buyStrength_ = nullptr;
    ov::grid::COVListCtrl* grid_ = nullptr;
    CAlarmTopReg* alarmBar_ = nullptr;
    ov::tiles::COVTile* tiles_ = nullptr;
    ov::tiles::COVTime* timePicker_ = nullptr;
    void ScheduleQuoteRefresh();
    ov::grid::QuoteNotices quoteNotices_;
    bool quoteRefreshDue_ = false;
    ov::CToolTipCtrl* toolTips_ = nullptr;  // shared with the grid
    std::vector<ov::Packet> groups_;
    QString timeText_;
    ov::Packet sortSettings_{ov::kind::kPlain};
    QRect sortBar_;
    QRect listArea_;
    int marketIndex_ = 2;
    int buyStrengthValue_ = 0;
};

}  // namespace ovui
