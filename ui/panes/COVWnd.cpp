/*
 * Hosts the stock list of the hub's current category as tiles or as a grid, with a filter band,
 * time picker and alarm bar around it. RequestCategory asks for a list; when the list-complete
 * message arrives, OnListComplete restarts the refresh timer and ShowList arranges the controls
 * and fills the chosen view from the hub's records. Quote changes take a shorter path: they are
 * gathered for a moment, then RefreshQuotes updates the affected stocks in the view in use. View
 * mode and category live in the hub, while sort choices are kept here per category.
 */
#include "ui/panes/COVWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QTimer>

#include "common/link/WindowMessages.h"
#include "common/packet/PacketTags.h"
#include "common/records/COVData.h"
#include "common/ui/CBitButton.h"
#include "common/ui/CImageList.h"
#include "common/ui/CommonResources.h"
#include "common/ui/ControlMessages.h"
#include "common/ui/tiles/COVTile.h"
#include "common/ui/tiles/PastTimeWindows.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/window/TypedMessage.h"
#include "ui/core/app/LaterBuilds.h"
#include "ui/core/slots/PaneSlots.h"
#include "ui/panes/CAlarmTopReg.h"
#include "ui/panes/PaneHub.h"
#include "ui/panes/PaneResources.h"

namespace ovui {
namespace {
const QColor kBand(201, 192, 172);
const QColor kListBack(234, 234, 234);
// The position gives the sort key: label k belongs to key k + 1, because key 0 stands for no
// sorting.
const char16_t* const kSortLabels[] = {u"종목명", u"역상강도", u"등락률", u"거래량"};

// Besides the market, buy-strength and refresh controls, this decides whether paintEvent writes
// the search time in the band.
bool HidesFilters(ov::Category category)
{
    return category == ov::category::kFavorites || category == ov::category::kAlarms ||
           category == ov::category::kClosePrices;
}
}  // namespace

// gridHub_ gets two functions instead of two values, so a caller reads the market and buy-strength
// choices as they are at that moment. The children are made before the final resize because
// resizeEvent runs Layout, which uses them without a null check, the grid excepted.
COVWnd::COVWnd(PaneHost link, std::filesystem::path layoutFolder, QWidget* parent)
    : WidgetWindow({}, "COVWnd", parent), link_(std::move(link)), layoutFolder_(std::move(layoutFolder)),
      gridHub_(std::make_unique<PaneHub>(
          link_, [this] { return marketIndex_; }, [this] { return buyStrengthValue_; }))
{
    // The band's controls take the pane's font as they are made: a font set on a control after
    // it exists lays it out again (and makes a combo box's drop list at once).
    setFont(ovp::MakeFont(QStringLiteral("굴림"), 9));
    auto button = [&](int id, int face, int pressed) {
        auto* b = new ov::CBitButton(this, handle(), id, &PaneResources());
        b->LoadFaceBitmap(face);
        if (pressed) {
            b->mode = 1;  // the pressed face shows the chosen view
            b->toggledBitmapId = pressed;
        }
        return b;
    };
    tileButton_ = button(kTileButton, panes_res::kViewTile, panes_res::kViewTileOn);
    gridButton_ = button(kGridButton, panes_res::kViewGrid, panes_res::kViewGridOn);
    plus_ = button(kPlus, panes_res::kListPlus, 0);
    refresh_ = new QPushButton(QStringLiteral("새로고침"), this);
    refresh_->resize(64, 22);
    connect(refresh_, &QPushButton::clicked, this, [this] { RequestCategory(); });
    group_ = new QComboBox(this);
    group_->resize(140, 22);
    // activated fires for a user's choice and not for setCurrentIndex, so FillGroupCombo can
    // refill the combo without sending a request.
    connect(group_, &QComboBox::activated, this, [this](int) { RequestCategory(); });
    market_ = new QComboBox(this);
    market_->addItems({QStringLiteral("전체"), QStringLiteral("코스피"), QStringLiteral("코스닥")});
    market_->setCurrentIndex(2);
    market_->resize(62, 22);
    connect(market_, &QComboBox::activated, this, [this](int index) {
        marketIndex_ = index;
        RequestCategory();
    });
    buyStrength_ = new QCheckBox(QStringLiteral("매수강도적용"), this);
    buyStrength_->setAutoFillBackground(true);
    buyStrength_->setBackgroundRole(QPalette::Window);  // a button fills with its Button colour
    QPalette pal = buyStrength_->palette();
    pal.setColor(QPalette::Window, kBand);
    buyStrength_->setPalette(pal);
    buyStrength_->resize(100, 22);
    connect(buyStrength_, &QCheckBox::clicked, this, [this](bool on) {
        buyStrengthValue_ = on ? 1 : 0;
        RequestCategory();
    });
    buyStrengthValue_ = buyStrength_->isChecked() ? 1 : 0;
    // The grid shows once a list completes in the grid view: it is built after the first frame.
    LaterBuilds::Add(this, [this] { Grid(); });
    timePicker_ = new ov::tiles::COVTime(*gridHub_, this);
    timePicker_->hide();
    tiles_ = new ov::tiles::COVTile(*gridHub_, this);
    tiles_->stockPane = handle();
    tiles_->tradingDate = link_.hub.TradingDate();
    tiles_->setVisible(link_.hub.ViewMode() == 0);
    alarmBar_ = new CAlarmTopReg(link_, this);
    alarmBar_->setGeometry(4, 2, 500, 22);
    alarmBar_->hide();
    tileButton_->SetToggle(link_.hub.ViewMode() == 0 ? 1 : 0);
    gridButton_->SetToggle(link_.hub.ViewMode() == 1 ? 1 : 0);
    plus_->hide();
    group_->hide();
    resize(600, 400);
}

COVWnd::~COVWnd() = default;

// Collects the filter state at the moment of a request. It can change the pane as well, since
// GetSelectedGroup fills the group combo when nothing is selected yet.
CategoryFilter COVWnd::Filter()
{
    CategoryFilter f;
    f.market = marketIndex_;
    f.buyStrength = buyStrengthValue_;
    f.group = GetSelectedGroup();
    return f;
}

// groups_ and the combo are filled together, so a combo index is also an index into groups_;
// GetSelectedGroup relies on this. A refill puts the selection back on the first group.
void COVWnd::FillGroupCombo()
{
    ov::Packet standard(ov::kind::kWatchGroup);
    standard.AddTagInt64(ov::tag::SEQ, 0);
    standard.AddTag(ov::tag::GRP, u"관심종목");
    standard.AddTag(ov::tag::SHCODES, u"");
    groups_ = link_.hub.FavoritesOrDefault(standard);
    group_->clear();
    for (const ov::Packet& g : groups_)
        group_->addItem(QString::fromStdU16String(g.GetTag(ov::tag::GRP)));
    group_->setCurrentIndex(0);
}

std::optional<ov::Packet> COVWnd::GetSelectedGroup()
{
    if (group_->currentIndex() < 0 || groups_.empty())
        FillGroupCombo();
    const int i = group_->currentIndex();
    if (i < 0 || i >= static_cast<int>(groups_.size()))
        return std::nullopt;
    // The hub's group as it stands now: the server may have changed its codes since the combo
    // was filled (the combo is refilled only when all groups are reloaded).
    const auto current = link_.hub.Favorites();
    // Equal counts are taken to mean that positions still match. With a different count the index
    // could name another group, so the copy taken when the combo was filled is used.
    if (current.size() == groups_.size())
        return current[static_cast<std::size_t>(i)];
    return groups_[static_cast<std::size_t>(i)];
}

// Reloads the category the hub is on, by one of three routes. Past time goes to the
// pastTimeRequest hook if one is set, else to the time picker. Without a socket the hub's category
// is reset and nothing is sent. Otherwise the list is requested with the filters in force now.
void COVWnd::RequestCategory()
{
    const ov::Category category = link_.hub.Category();
    if (category == ov::category::kPastTime) {
        if (pastTimeRequest)
            pastTimeRequest();
        else
            timePicker_->OnTimeChange();
        return;
    }
    if (!link_.HasSocket()) {
        link_.hub.ResetCategory(category);
        return;
    }
    RequestCategoryList(link_, category, Filter());
}

void COVWnd::OnLoginDone()
{
    FillGroupCombo();
    RequestCategory();
}

// Needs at least 12 characters, year to minute, and gives an empty string for fewer. 202403151430
// is cut to 03151430, and the inserts, whose positions count the characters already added, make
// 03/15 14:30.
QString COVWnd::FormatListTime(const std::u16string& text)
{
    if (text.size() < 12)
        return {};
    QString t = QString::fromStdU16String(text.substr(4, 8));
    t.insert(2, u'/');
    t.insert(5, u' ');
    t.insert(8, u':');
    return t;
}

void COVWnd::OnListComplete()
{
    // The timer is stopped and started again so that the next refresh comes a full period after
    // this list, not at the end of a period begun for the former one.
    KillTimer(kRefreshTimer);
    const ov::Category category = link_.hub.Category();
    timeText_ = FormatListTime(category == ov::category::kPastTime ? link_.hub.HistoryTime() : link_.hub.LastTime());
    tiles_->sortKey = 0;
    ShowList();
    timePicker_->FillDates();
    SetTimer(kRefreshTimer, kRefreshMs);
}

void COVWnd::OnRefreshTimer()
{
    const std::u16string codes = link_.hub.GetCategoryCodes();
    // An empty category skips this tick; the timer keeps running, so a later tick can still send.
    if (codes.empty())
        return;
    ov::Packet refresh(ov::kind::kCategoryRefresh);
    refresh.AddTag(ov::tag::SHCODES, codes);
    link_.Send(refresh);
}

void COVWnd::OnGroupsReloaded()
{
    FillGroupCombo();
    // Posting lets this handler finish first; the request then runs from the message loop through
    // RequestCategory.
    if (link_.hub.Category() == ov::category::kFavorites)
        ovp::PostMessage(handle(), ov::link::UM_LIST_CHANGED, 0, 0);
}

// Indexes the hub's records by code, then picks rows by an order list. Normally that is record
// order; for favorites it is the group's comma-separated codes, where empty pieces are skipped:
// A,,B gives A and B. The order is walked backwards, so records A, B, C give rows C, B, A. A code
// without a record gets no row, and a code listed twice gets the same row twice.
std::vector<ov::grid::RowPtr> COVWnd::CategoryRows(ov::Category category)
{
    std::map<std::u16string, ov::grid::RowPtr, std::less<>> byCode;
    std::vector<std::u16string> order;
    link_.hub.ForEachRecord([&](ov::COVData& record) {
        byCode[record.shcode] = ov::grid::MakeRow(ov::grid::StockRow::From(record));
        order.push_back(record.shcode);
    });
    if (category == ov::category::kFavorites) {
        order.clear();
        if (const auto group = GetSelectedGroup()) {
            const std::u16string codes = group->GetTag(ov::tag::SHCODES);
            std::size_t start = 0;
            while (start < codes.size()) {
                std::size_t end = codes.find(u',', start);
                if (end == std::u16string::npos)
                    end = codes.size();
                if (end > start)
                    order.push_back(codes.substr(start, end - start));
                start = end + 1;
            }
        }
    }
    // Each row goes in at the top, as the list always did: the last one ends first.
    std::vector<ov::grid::RowPtr> rows;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto r = byCode.find(*it); r != byCode.end())
            rows.push_back(r->second);
    return rows;
}

std::vector<std::shared_ptr<const ov::tiles::TileData>> COVWnd::CategoryTiles()
{
    std::vector<std::shared_ptr<const ov::tiles::TileData>> tiles;
    link_.hub.ForEachRecord([&](ov::COVData& record) {
        tiles.push_back(std::make_shared<const ov::tiles::TileData>(ov::tiles::TileData::From(record)));
    });
    return tiles;
}

// Copies the category's saved sort into tiles_ before Rebuild. This also puts back the sort key
// that OnListComplete sets to 0.
void COVWnd::RebuildTiles()
{
    const ov::Category category = link_.hub.Category();
    tiles_->sortDirection = SortSetting("T", category) % 3;
    tiles_->sortKey = SortSetting("X", category);
    tiles_->tradingDate = link_.hub.TradingDate();
    tiles_->mainView = mainView;
    tiles_->Rebuild(CategoryTiles(), category);
}

ov::grid::COVListCtrl* COVWnd::Grid()
{
    // The first call makes the grid and later calls return the same one, so the deferred build and
    // ShowList may come in either order. A new grid takes listArea_ here because Layout skips a
    // grid that does not exist yet.
    if (grid_)
        return grid_;
    grid_ = new ov::grid::COVListCtrl(*gridHub_, layoutFolder_, this);
    grid_->parentWindow = handle();
    grid_->hide();
    // Under the pane's other children, where it stood when it was made first.
    grid_->stackUnder(timePicker_);
    grid_->setGeometry(listArea_);
    SetUpGridTipsAndImages();
    return grid_;
}

void COVWnd::SetUpGridTipsAndImages()
{
    // The grid's tips show through the pane's tooltip control; the badge strip's 30 x 25 images
    // (white transparent) are its small and normal images.
    toolTips_ = new ov::CToolTipCtrl(this);
    grid_->SetToolTips(toolTips_);
    ov::CImageList images;
    images.Create(ov::IDB_BADGES, 30, 25, QColor(Qt::white));
    grid_->SetImageList(images, ov::grid::COVListCtrl::LVSIL_SMALL);
    grid_->SetImageList(images, ov::grid::COVListCtrl::LVSIL_NORMAL);
}

void COVWnd::OnQuoteChanged(ovp::LPARAM packedCode)
{
    quoteNotices_.Add(packedCode);
    ScheduleQuoteRefresh();
}

void COVWnd::ScheduleQuoteRefresh()
{
    // exchange returns the old flag: the first notice starts the single-shot timer, and those
    // arriving while it runs find true and join the same batch. With the pane as context object,
    // the call is dropped if the pane is destroyed first.
    if (!std::exchange(quoteRefreshDue_, true))
        QTimer::singleShot(kQuoteFoldMs, this, [this] { RefreshQuotes(); });
}

void COVWnd::RefreshQuotes()
{
    // Cleared ahead of the early return below; if it stayed set, no later notice could start the
    // timer again.
    quoteRefreshDue_ = false;
    ov::grid::QuoteNotices::Batch batch = quoteNotices_.Take();
    // Codes from the takeQuotes hook join those gathered by OnQuoteChanged, and the set merges
    // repeats. A UmStockListQuotes message adds no code itself, so its stocks have to come from
    // this hook.
    if (takeQuotes)
        for (ChangedRecords::Key& k : takeQuotes())
            batch.codes.insert(std::move(k.key));
    if (batch.Empty())
        return;
    // Only the view in use is updated; the other is filled anew from the hub's records when
    // ShowList brings it up. Fresh data is made just for stocks in the batch, so with two changed
    // codes in a list of 200 at most two entries are handed over.
    if (link_.hub.ViewMode() == 0) {
        std::map<std::u16string, std::shared_ptr<const ov::tiles::TileData>, std::less<>> fresh;
        link_.hub.ForEachRecord([&](ov::COVData& record) {
            if (batch.Has(record.shcode))
                fresh.emplace(record.shcode,
                              std::make_shared<const ov::tiles::TileData>(ov::tiles::TileData::From(record)));
        });
        tiles_->RefreshStocks(fresh);
    } else if (grid_ && !grid_->isHidden()) {
        std::map<std::u16string, ov::grid::RowPtr, std::less<>> fresh;
        link_.hub.ForEachRecord([&](ov::COVData& record) {
            if (batch.Has(record.shcode))
                fresh.emplace(record.shcode, ov::grid::MakeRow(ov::grid::StockRow::From(record)));
        });
        grid_->UpdateStocks(fresh);
    }
}

// Hands over new data for all the hub's records, where RefreshQuotes takes just the changed ones.
// Sort settings stay as they are and Rebuild is not called.
void COVWnd::RefreshTiles()
{
    std::map<std::u16string, std::shared_ptr<const ov::tiles::TileData>, std::less<>> byCode;
    for (auto& t : CategoryTiles())
        byCode.emplace(t->shcode, t);
    tiles_->RefreshStocks(byCode);
}

// The order matters: control visibility, then Layout, then the view. Layout computes the listArea_
// that a grid built here for the first time takes as its geometry.
void COVWnd::ShowList()
{
    const ov::Category category = link_.hub.Category();
    const bool favorites = category == ov::category::kFavorites;
    group_->setVisible(favorites);
    plus_->setVisible(favorites);
    if (category == ov::category::kAlarms) {
        alarmBar_->show();
        alarmBar_->Refill();
    } else {
        alarmBar_->hide();
    }
    const bool filters = !HidesFilters(category);
    market_->setVisible(filters);
    buyStrength_->setVisible(filters);
    refresh_->setVisible(filters);
    Layout();
    if (category == ov::category::kCurrent && timePicker_->Dates()->count() > 0) {
        // The picker goes back to the trading date.
        const std::string today = std::to_string(link_.hub.TradingDate());
        // The date is plain digits, so copying it char by char into UTF-16 is exact: 20240315
        // stays 20240315. It is set before FillDates so that the refill finds the new selection.
        timePicker_->selectedDate = std::u16string(today.begin(), today.end());
        timePicker_->FillDates();
    }
    if (link_.hub.ViewMode() == 1) {
        Grid();
        grid_->mainView = mainView;  // a row's click selects its stock there
        grid_->show();
        // The layout is saved before SetGridType, while the grid still has the type it is leaving.
        grid_->Model().SaveLayout();
        grid_->SetGridType(ov::ToInt(category));
        grid_->SetRows(CategoryRows(category), true);
        tiles_->hide();
    } else {
        if (grid_)
            grid_->hide();
        tiles_->show();
        RebuildTiles();
    }
    update();
}

void COVWnd::Layout()
{
    const int w = width();
    tileButton_->move(w - 70, 2);
    gridButton_->move(w - 70 + tileButton_->width() + 1, 2);
    buyStrength_->move(w - 176, 3);
    market_->move(w - 241, 3);
    group_->move(3, 3);
    // plus_ and refresh_ share one place. ShowList shows the first for favorites and the second
    // for categories with filters, so after it they are not visible together.
    plus_->move(149, 3);
    refresh_->move(149, 3);
    const bool tiles = link_.hub.ViewMode() == 0;
    // The band takes 30 pixels and the tile view adds a 25-pixel sort bar: at height 400 the list
    // gets 345 pixels as tiles and 370 as a grid. max keeps a very low pane from giving a negative
    // height.
    listArea_ = QRect(0, tiles ? 55 : 30, w, std::max(0, height() - (tiles ? 55 : 30)));
    // In grid view the bar is an empty rectangle, which contains no point and makes paintEvent
    // stop before the sort cells.
    sortBar_ = tiles ? QRect(0, 30, w, 25) : QRect();
    const ov::Category category = link_.hub.Category();
    if (category == ov::category::kCurrent || category == ov::category::kPastTime) {
        // The picker takes 100 pixels at the right: in a pane 600 wide it starts at 500, and the
        // list's right edge goes from 599 to 499, a width of 500. The sort bar is cut to match.
        timePicker_->setGeometry(w - 100, 30, 100, std::max(0, height() - 30));
        timePicker_->show();
        listArea_.setRight(listArea_.right() - 100);
        sortBar_ = tiles ? QRect(0, 30, listArea_.width(), 25) : QRect();
    } else {
        timePicker_->hide();
    }
    if (grid_)
        grid_->setGeometry(listArea_);
    tiles_->setGeometry(listArea_);
}

void COVWnd::SetViewMode(int mode)
{
    // The toggles are set before the early return, so pressing the button of the current view
    // leaves the two faces matching that view.
    tileButton_->SetToggle(mode == 0 ? 1 : 0);
    gridButton_->SetToggle(mode == 1 ? 1 : 0);
    if (link_.hub.ViewMode() == mode)
        return;
    link_.hub.SetViewMode(mode);
    ShowList();
}

// Settings sit in a packet under a prefix plus the category number: for a category numbered 5, T5
// holds the direction and X5 the sort key. One that was not set reads as 0, unsorted.
int COVWnd::SortSetting(const char* prefix, ov::Category category) const
{
    const std::string tag = prefix + std::to_string(ov::ToInt(category));
    return static_cast<int>(sortSettings_.GetTagInt64(tag, 0));
}

void COVWnd::SetSortSetting(const char* prefix, ov::Category category, int value)
{
    sortSettings_.SetTagInt64(prefix + std::to_string(ov::ToInt(category)), value);
}

int COVWnd::SortDirection() const
{
    return SortSetting("T", link_.hub.Category()) % 3;
}

int COVWnd::SortKey() const
{
    return SortSetting("X", link_.hub.Category());
}

// A click moves the direction on through 0, 1, 2 and back to 0. The direction belongs to the
// category, not to a cell, so another cell advances it too: with direction 1 on cell 1, a click on
// cell 3 gives direction 2 on cell 3. Clicks right of the four cells do nothing.
void COVWnd::ClickSortBar(int x)
{
    if (link_.hub.ViewMode() != 0 || x < 0 || x >= 4 * kSortCellWidth)
        return;
    const ov::Category category = link_.hub.Category();
    const int cell = x / kSortCellWidth + 1;
    const int direction = (SortSetting("T", category) + 1) % 3;
    SetSortSetting("T", category, direction);
    SetSortSetting("X", category, direction == 0 ? 0 : cell);
    tiles_->sortDirection = direction;
    tiles_->sortKey = direction == 0 ? 0 : cell;
    // Leaving the sort needs the hub's record order back, so the tiles are made again from the
    // records. Directions 1 and 2 just lay out the present tiles.
    if (direction == 0)
        RebuildTiles();
    else
        tiles_->LayoutTiles();
    update(sortBar_);
}

// params carries the wanted size to the hook, and its DATA tag is read after the hook has run.
// Without a hook, or with a result other than 1, nothing is sent.
void COVWnd::OpenWatchListEditor()
{
    ov::Packet params(ov::kind::kPlain);
    params.AddTagInt64(ov::tag::WW, 536);
    params.AddTagInt64(ov::tag::HH, 480);
    if (!watchListEditor || watchListEditor(params) != 1)
        return;
    ov::Packet request(ov::kind::kWatchGroups);
    request.AddTagInt64(ov::tag::IDX, ov::ToInt(ov::category::kFavorites));
    request.AddTag(ov::tag::DATA, params.GetTag(ov::tag::DATA));
    link_.Send(request);
}

void COVWnd::OnCommand(int id)
{
    switch (id) {
    case kTileButton:
        SetViewMode(0);
        break;
    case kGridButton:
        SetViewMode(1);
        break;
    case kPlus:
        OpenWatchListEditor();
        break;
    case kRefresh:
        RequestCategory();
        break;
    default:
        break;
    }
}

ovp::LRESULT COVWnd::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .OnValue(ov::WM_COMMAND, [this](ovp::WPARAM id, ovp::LPARAM) { OnCommand(static_cast<int>(id & 0xFFFF)); })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id == kRefreshTimer)
                         OnRefreshTimer();
                 })
        .OnValue(ov::link::UM_PACKET,
                 [this](ovp::WPARAM kind, ovp::LPARAM l) {
                     // wParam carries the kind of list message. For a groups reload lParam is a
                     // category number, and for a quote or strip it is the packed code passed on
                     // to OnQuoteChanged.
                     if (kind == ov::link::kListLoginDone)
                         OnLoginDone();
                     else if (kind == ov::link::kListComplete)
                         OnListComplete();
                     else if (kind == ov::link::kListGroupsReloaded &&
                              ov::Category{static_cast<int>(l)} == ov::category::kFavorites)
                         OnGroupsReloaded();
                     else if (kind == ov::link::kListQuote || kind == ov::link::kListStrip)
                         OnQuoteChanged(l);  // a quote or the strip of the stock named
                 })
        .OnValue(ov::link::UM_LIST_CHANGED, [this](ovp::WPARAM, ovp::LPARAM) { RequestCategory(); })
        .On<UmStockListQuotes>([this](ovp::WPARAM, ovp::LPARAM) { ScheduleQuoteRefresh(); })
        .On<ov::tiles::UmSetAlarmPrice>([this](ovp::WPARAM, std::unique_ptr<ov::tiles::AlarmPriceSuggestion> s) {
            // The handler owns the suggestion through the unique_ptr, so it is freed on return; a
            // null one is ignored.
            if (s)
                alarmBar_->TakePrice(s->price, s->code);
        })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

void COVWnd::resizeEvent(QResizeEvent*)
{
    Layout();
}

void COVWnd::mousePressEvent(QMouseEvent* e)
{
    const QPoint at = e->position().toPoint();
    // The sort bar starts at x 0, so the pane's x serves as the bar's x without an offset.
    if (link_.hub.ViewMode() == 0 && sortBar_.contains(at))
        ClickSortBar(at.x());
}

void COVWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kListBack);
    p.fillRect(QRect(0, 0, width(), 30), kBand);
    p.setPen(QColor(131, 114, 79));
    p.drawLine(0, 29, width() - 1, 29);
    p.setPen(Qt::white);
    p.drawLine(0, 30, width() - 1, 30);
    const QFont font = ovp::MakeFont(QStringLiteral("굴림"), 9);
    p.setFont(font);
    const ov::Category category = link_.hub.Category();
    if (!HidesFilters(category)) {
        p.setPen(QColor(50, 50, 50));
        p.drawText(QRect(10, 8, 56, 21), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("검색시간"));
        p.setPen(QColor(207, 0, 0));
        p.drawText(QRect(66, 8, 134, 21), Qt::AlignLeft | Qt::AlignVCenter, timeText_);
    }
    if (link_.hub.ViewMode() != 0 || sortBar_.isEmpty())
        return;
    p.fillRect(sortBar_, kListBack);
    p.setPen(QColor(160, 160, 160));
    p.drawLine(sortBar_.left(), sortBar_.bottom(), sortBar_.right(), sortBar_.bottom());
    const int direction = SortDirection();
    const int key = SortKey();
    for (int k = 0; k < 4; ++k) {
        const QRect cell(k * kSortCellWidth, sortBar_.top(), kSortCellWidth - 1, sortBar_.height() - 1);
        p.setPen(QColor(160, 160, 160));
        p.drawLine(cell.right() + 1, cell.top() + 3, cell.right() + 1, cell.bottom() - 3);
        p.setPen(QColor(50, 50, 50));
        p.drawText(cell, Qt::AlignCenter, QString::fromStdU16String(kSortLabels[k]));
        // Keys count from 1 and cells from 0, hence k + 1. Direction 1 draws the triangle pointing
        // down and direction 2 pointing up; at 0 no cell is marked.
        if (direction != 0 && key == k + 1) {
            const int x = cell.right() - 16, y = cell.center().y();
            QPolygon tri;
            if (direction == 1)
                tri << QPoint(x, y - 3) << QPoint(x + 10, y - 3) << QPoint(x + 5, y + 3);
            else
                tri << QPoint(x, y + 3) << QPoint(x + 10, y + 3) << QPoint(x + 5, y - 3);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(216, 216, 216));
            p.drawPolygon(tri);
        }
    }
}

}  // namespace ovui
