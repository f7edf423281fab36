/*
 * Shows the model's rows under a header child window, with two scroll bars, one highlighted row,
 * badges, tips and menus. The model holds rows, columns and sort order; this window holds the
 * scroll position (firstRow_, scrollX_) and the highlight (current_), both of which must be
 * brought back into line when rows or columns change. Such changes therefore end in
 * UpdateScrollBars, which sets the bars' ranges and then calls ScrollTo, where the scroll position
 * is set. Clicks are turned into posts by functions outside the class and delivered to the main
 * view and the parent window.
 */
#include "common/ui/grid/COVListCtrl.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

#include "common/ui/CommonResources.h"
#include "common/ui/QtColor.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/QtText.h"

namespace ov::grid {

namespace {

// Text is vertically centred whatever its alignment; values other than Centre and Right fall to
// the left.
Qt::Alignment ToQt(Align a)
{
    switch (a) {
    case Align::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// What identifies a row's record across row lists: the stock, or the whole line. None for the
// fills (a new list of them is a new list).
std::optional<std::u16string> RowIdentity(const RowPtr& row)
{
    if (!row)
        return std::nullopt;
    if (const auto* s = std::get_if<StockRow>(row.get()))
        return s->shcode;
    if (const auto* a = std::get_if<AccountRow>(row.get())) {
        // The separator after each field keeps different rows apart: "ab", "c" gives "ab|c|",
        // while "a", "bc" gives "a|bc|".
        std::u16string line;
        for (const std::u16string& f : a->fields)
            line += f + u'|';
        return line;
    }
    if (const auto* l = std::get_if<LogRow>(row.get()))
        return l->tm + u'|' + l->msg;
    if (const auto* t = std::get_if<TextRow>(row.get())) {
        std::u16string line;
        for (const std::u16string& c : t->cells)
            line += c + u'|';
        return line;
    }
    return std::nullopt;
}

}  // namespace

// Runs the menu and returns the chosen item's id once it has closed, or 0 when nothing was chosen.
// Id 0 marks a separator in the list, so it cannot stand for a command.
int RunPopupMenu(int, const std::vector<MenuItem>& items, QPoint at)
{
    QMenu menu;
    for (const MenuItem& i : items) {
        if (i.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(ovp::ToQString(i.text));
        a->setData(i.id);
        a->setEnabled(!i.disabled);
    }
    QAction* chosen = menu.exec(at);
    return chosen ? chosen->data().toInt() : 0;
}

// Takes over a font set from outside. font_ is what the rows are painted and the tips measured
// with, so it must follow the widget's font. The comparison skips the change that the
// constructor's own setFont may report, which comes before the header is made.
void COVListCtrl::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange && font() != font_) {
        font_ = font();
        if (header_)
            header_->setFont(font_);
        update();
    }
    ovp::WidgetWindow::changeEvent(e);
}

COVListCtrl::COVListCtrl(GridHub& hub, LayoutFolders layoutFolders, QWidget* parent)
    : ovp::WidgetWindow({}, "COVListCtrl", parent), hub_(hub), model_(std::move(layoutFolders)),
      font_(ovp::MakeFont(QStringLiteral("굴림"), 9))
{
    // Called through a member so that another runner can take the place of the real menu, which
    // waits for the user.
    menuRunner = &RunPopupMenu;
    setMouseTracking(false);
    // The keyboard moves the highlight once a click (or Tab) gave the grid the focus.
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to cover every dirty pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(font_);
    header_ = new COVHeaderCtrl(*this, model_);
    header_->setFont(font_);
    header_->fillColor = kHeaderFill;
    header_->show();
    vbar_ = new COVScrollBar(Qt::Vertical, this);
    hbar_ = new COVScrollBar(Qt::Horizontal, this);
    vbar_->hide();
    hbar_->hide();
    // Each bar moves its own direction and passes the other position on unchanged.
    QObject::connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(v, scrollX_); });
    QObject::connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(firstRow_, v); });
    // Needs the header and both bars, since it ends in ScrollTo, which places the header.
    UpdateScrollBars();
    // Until the owner gives its own: the badge strip, white transparent.
    smallImages_.Create(IDB_BADGES, kBadgeWidth, std::max(1, CommonResources().BitmapSize(IDB_BADGES).height()),
                        QColor(Qt::white));
    // Has to exist before the next call, which falls back to it when given null.
    ownTips_ = std::make_unique<CToolTipCtrl>(this);
    SetToolTips(nullptr);
}

void COVListCtrl::SetImageList(const CImageList& list, int which)
{
    (which == LVSIL_SMALL ? smallImages_ : normalImages_) = list;
    update();
}

// Moves the grid from one tip window to another; null goes back to the grid's own. The old one is
// detached first, or it would go on seeing this window's events.
void COVListCtrl::SetToolTips(CToolTipCtrl* tips)
{
    if (tips_) {
        tips_->DelTool(this, 0);
        removeEventFilter(tips_);
    }
    tips_ = tips ? tips : ownTips_.get();
    tips_->AddTool(this, 0, [this](QPoint at) { return TipAt(at); });
    tips_->RelayEventsOf(*this);
}

COVListCtrl::~COVListCtrl() = default;

// The order matters: the header forgets its press, then the model changes its columns, then the
// bars are measured from the new widths.
void COVListCtrl::SetGridType(int subType)
{
    // A press or drag in the header belongs to the old columns.
    header_->ResetDrag();
    model_.SetGridType(subType);
    UpdateScrollBars();
    update();
    header_->update();
}

void COVListCtrl::SetHeaderVisible(bool visible)
{
    header_->setVisible(visible);
    update();
}

void COVListCtrl::OnHeaderItemClick(int c)
{
    model_.HeaderClick(c);
    update();
    header_->update();
}

// Runs for every step of a border drag. repaint draws at once, where update would wait for the
// event loop, so header and rows keep pace with the cursor.
void COVListCtrl::OnHeaderItemChanged()
{
    // The header and the list are redrawn at once; the layout is written a second later.
    UpdateScrollBars();
    header_->repaint();
    repaint();
}

// Asks for the header's repaint now and leaves the rows to the timer that WindowProc handles.
void COVListCtrl::OnHeaderEndDrag()
{
    header_->update();
    SetTimer(kRedrawTimerId, kRedrawDelayMs);
}

void COVListCtrl::resizeEvent(QResizeEvent*)
{
    UpdateScrollBars();
}

int COVListCtrl::ViewWidth() const
{
    return width() - (vbar_->isVisible() ? vbar_->sizeHint().width() : 0);
}

int COVListCtrl::ViewHeight() const
{
    return height() - (hbar_->isVisible() ? hbar_->sizeHint().height() : 0);
}

// Decides which bars are needed, places them and sets their ranges. It works from needV and needH,
// not from ViewWidth and ViewHeight, because those read the bars' visibility, which is not settled
// yet.
void COVListCtrl::UpdateScrollBars()
{
    const int rows = static_cast<int>(model_.Rows().size());
    int total = 0;
    for (const Column& c : model_.Columns())
        total += std::max(0, c.width);
    const int barWidth = vbar_->sizeHint().width();
    const int barHeight = hbar_->sizeHint().height();
    // Each bar's need depends on the room the other one leaves.
    bool needV = false;
    bool needH = false;
    // One bar can make the other necessary, so a second pass is needed. With a width of 300, a bar
    // of 16 and columns of 290, the first pass finds only the vertical bar; the second has 284
    // left and needs the horizontal one too.
    for (int pass = 0; pass < 2; ++pass) {
        const int viewW = width() - (needV ? barWidth : 0);
        const int viewH = height() - (needH ? barHeight : 0);
        needH = total > viewW;
        needV = rows * kRowHeight > viewH - HeaderHeight();
    }
    const int viewW = std::max(0, width() - (needV ? barWidth : 0));
    const int viewH = std::max(0, height() - (needH ? barHeight : 0));
    // At least 1 even in a window too low for a row, so the page step stays positive.
    const int visibleRows = std::max(1, (viewH - HeaderHeight()) / kRowHeight);
    {
        // Changing a range can move a bar's value and emit valueChanged, which would call ScrollTo
        // while the bars are half set. The call at the end brings everything into line instead.
        const QSignalBlocker blockV(vbar_);
        const QSignalBlocker blockH(hbar_);
        vbar_->setVisible(needV);
        hbar_->setVisible(needH);
        vbar_->setGeometry(viewW, 0, barWidth, viewH);
        hbar_->setGeometry(0, viewH, viewW, barHeight);
        // The bar stops at the last full page: 100 rows with 20 visible give 0 to 80.
        vbar_->setRange(0, std::max(0, rows - visibleRows));
        vbar_->setPageStep(visibleRows);
        vbar_->setSingleStep(1);
        hbar_->setRange(0, std::max(0, total - viewW));
        hbar_->setPageStep(std::max(1, viewW));
        hbar_->setSingleStep(20);
    }
    // Clamps the old position again, as the rows or columns may have shrunk, and fits the header
    // to the new width.
    ScrollTo(firstRow_, scrollX_);
}

// Clamps and stores the scroll position, then sets the bars and the header by it. The horizontal
// limit comes from the bar, so its range must be up to date before the call.
void COVListCtrl::ScrollTo(int firstRow, int scrollX)
{
    // The rows may still scroll to the last one (the wheel always could); the bar shows up to a
    // full page.
    const int maxFirst = std::max(0, static_cast<int>(model_.Rows().size()) - 1);
    firstRow = std::clamp(firstRow, 0, maxFirst);
    scrollX = std::clamp(scrollX, 0, hbar_->maximum());
    const bool moved = firstRow != firstRow_ || scrollX != scrollX_;
    firstRow_ = firstRow;
    scrollX_ = scrollX;
    {
        // Without the blockers a position past the bar's range would be undone: with 100 rows and
        // 20 visible, row 95 is held at 80 by the bar, whose signal would then scroll the list
        // back to 80.
        const QSignalBlocker blockV(vbar_);
        const QSignalBlocker blockH(hbar_);
        vbar_->setValue(firstRow_);
        hbar_->setValue(scrollX_);
    }
    // The header slides left by scrollX_ and grows by as much, so its right edge stays at the
    // view's edge: a view of 300 scrolled by 40 gives x -40 and width 340. Its own coordinates
    // thus stay unscrolled.
    header_->setGeometry(-scrollX_, 0, ViewWidth() + scrollX_, kHeaderHeight);
    if (moved) {
        header_->update();
        update();
    }
}

void COVListCtrl::SetRows(std::vector<RowPtr> rows, bool restoreSort)
{
    // The highlight follows its record into the new list, or goes: an index alone would land on
    // whatever row now has it.
    std::optional<std::u16string> highlighted;
    // The identity has to be read before the model's rows are replaced.
    if (current_ >= 0 && current_ < static_cast<int>(model_.Rows().size()))
        highlighted = RowIdentity(model_.Rows()[current_]);
    model_.SetRows(std::move(rows));
    // Sorting comes before the search below, so that the index found is the row's final place.
    if (restoreSort)
        model_.RestoreSort();
    current_ = -1;
    // Rows without an identity are left out here; otherwise two empty identities would compare
    // equal and the highlight would land on an unrelated row. Among equal records the first one
    // gets it.
    if (highlighted) {
        const auto& now = model_.Rows();
        for (std::size_t r = 0; r < now.size(); ++r)
            if (RowIdentity(now[r]) == highlighted) {
                current_ = static_cast<int>(r);
                break;
            }
    }
    UpdateScrollBars();
    // The rows' area: the bars repaint themselves when their range moves, not with every new list
    // (a list of the latest trades gets one a trade).
    update(QRect(0, 0, ViewWidth(), ViewHeight()));
}

// Replaces one record and keeps the highlight on its record when the row changes place. Returns
// the range of rows ReplaceRow reported, which is also the range repainted; a negative first means
// there is nothing to do.
std::pair<int, int> COVListCtrl::UpdateRow(int r, RowPtr record)
{
    const auto [first, last] = model_.ReplaceRow(r, std::move(record));
    if (first < 0)
        return {first, last};
    // The range runs between the old place and the new one, so the end that is not r is where the
    // record went. When row 2 goes to 5, a highlight on 4 becomes 3; when row 5 goes to 2, a
    // highlight on 3 becomes 4.
    const int to = first == r ? last : first;
    if (current_ == r)
        current_ = to;
    else if (r < current_ && current_ <= to)
        --current_;
    else if (to <= current_ && current_ < r)
        ++current_;
    RepaintRows(first, last);
    return {first, last};
}

// Searches from the top and returns the first match, or -1; null rows and rows of other types are
// passed over.
int COVListCtrl::FindStockRow(std::u16string_view code) const
{
    const std::vector<RowPtr>& rows = model_.Rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto* stock = rows[r] ? std::get_if<StockRow>(rows[r].get()) : nullptr;
        if (stock && stock->shcode == code)
            return static_cast<int>(r);
    }
    return -1;
}

int COVListCtrl::UpdateStocks(const std::map<std::u16string, RowPtr, std::less<>>& records)
{
    int updated = 0;
    for (const auto& [code, record] : records) {
        // Looked up anew for each record, because the UpdateRow before it may have moved rows.
        // Codes not in the list and null records are not counted.
        const int r = FindStockRow(code);
        if (r < 0 || !record)
            continue;
        UpdateRow(r, record);
        ++updated;
    }
    return updated;
}

// The header counts from the left edge of the first column; taking off scrollX_ gives window
// coordinates, which may be negative.
std::pair<int, int> COVListCtrl::ColumnSpan(int c) const
{
    const auto [x, w] = header_->ColumnSpan(c);
    return {x - scrollX_, w};
}

int COVListCtrl::ColumnAt(int x) const
{
    // The strip under the vertical bar belongs to no column.
    if (x >= ViewWidth())
        return -1;
    return header_->ColumnAt(x + scrollX_);
}

// Counts whole rows only, and never less than 1, so that page steps in keyPressEvent work in a
// very low window.
int COVListCtrl::VisibleRows() const
{
    return std::max(1, (ViewHeight() - HeaderHeight()) / kRowHeight);
}

// Moves the highlight and repaints just the two rows concerned; a negative row removes it. The row
// is not checked against the list and nothing scrolls, so that is up to the caller.
void COVListCtrl::SetCurrent(int row)
{
    const int old = current_;
    current_ = row;
    if (old >= 0)
        RepaintRows(old, old);
    if (row >= 0)
        RepaintRows(row, row);
}

bool COVListCtrl::DrawsGridLines() const
{
    return model_.kind == kKindAccount || model_.kind == kKindLog;
}

int COVListCtrl::RowAt(int y) const
{
    // The header has to be ruled out first: the division rounds towards zero, so a point just
    // above the rows would otherwise count as the first row.
    if (y < HeaderHeight() || y >= ViewHeight())
        return -1;
    const int r = firstRow_ + (y - HeaderHeight()) / kRowHeight;
    return r < static_cast<int>(model_.Rows().size()) ? r : -1;
}

// Rows scrolled out of sight leave bottom at or above top, and nothing is repainted.
void COVListCtrl::RepaintRows(int first, int last)
{
    const int top = std::max(HeaderHeight(), RowTop(first));
    const int bottom = std::min(height(), RowTop(last + 1));
    if (bottom > top)
        update(QRect(0, top, ViewWidth(), bottom - top));
}

// Returns the number of rows painted since the last call and starts the count again.
int COVListCtrl::TakePaintedRows()
{
    const int n = paintedRows_;
    paintedRows_ = 0;
    return n;
}

void COVListCtrl::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setFont(font_);
    const QRect dirty = event->rect();
    const std::vector<int> order = model_.DisplayOrder();
    const auto& columns = model_.Columns();
    const bool gridLines = DrawsGridLines();

    // Rows.
    const auto& rows = model_.Rows();
    const bool paints = PaintsRows(model_.kind, model_.subType());
    const int top = HeaderHeight();
    // Only the rows that touch the dirty area are drawn. When that area begins in the header the
    // offset is negative, and max keeps the first row at firstRow_.
    const int first = std::max(firstRow_, firstRow_ + (dirty.top() - top) / kRowHeight);
    const int last = std::min(static_cast<int>(rows.size()) - 1,
                              firstRow_ + (std::min(dirty.bottom(), ViewHeight()) - top) / kRowHeight);
    const QRect rowsArea = QRect(0, top, ViewWidth(), std::max(0, ViewHeight() - top)) & dirty;
    // The rows' cells lay their own backgrounds: the list's colour goes only where no cell does
    // (a new list of the book's trades repainted every row twice over).
    QRegion bare(dirty);
    if (last >= first) {
        int x = -scrollX_;
        for (int c : order) {
            if (columns[c].width > 0)
                bare -= QRect(x, RowTop(first), columns[c].width, (last - first + 1) * kRowHeight) & rowsArea;
            x += columns[c].width;
        }
    }
    // Together with the cells' own fills this covers the whole dirty area, as the opaque paint
    // attribute requires. It runs before the clip is set, since it also reaches outside the rows'
    // area.
    for (const QRect& r : bare)
        p.fillRect(r, ToQColor(model_.rowColor));
    // Keeps a partly visible row from drawing over the header or the bars' strips.
    p.setClipRect(rowsArea);
    for (int r = first; r <= last; ++r) {
        ++paintedRows_;
        const int y = RowTop(r);
        const bool highlighted = r == current_;
        int x = -scrollX_;
        for (int c : order) {
            const Column& col = columns[c];
            const QRect cell(x, y, col.width, kRowHeight);
            x += col.width;
            if (col.width <= 0)
                continue;
            // The model's colour is the default; the fill and text kinds replace it with their own
            // just below.
            Rgb back = model_.BackgroundAt(c, highlighted);
            if (model_.kind == kKindFill)  // the order book's fills: banded rows
                back = highlighted ? kFillRowSelected : (r % 2 == 0 ? kFillRowEven : kFillRowOdd);
            else if (model_.kind == kKindText)
                back = highlighted ? kTextRowSelected : kRowColor;
            p.fillRect(cell, ToQColor(back));
            // The lines run along the bottom and right edges inside the cell, so neighbouring
            // cells do not draw them twice.
            if (gridLines) {
                p.setPen(QColor(228, 228, 228));
                p.drawLine(cell.bottomLeft(), cell.bottomRight());
                p.drawLine(cell.topRight(), cell.bottomRight());
            }
            // The background is already laid by now, so a null row or a kind that paints no rows
            // still shows as an empty band.
            if (!paints || !rows[r])
                continue;
            const Cell content = model_.CellAt(r, c);
            // A badge takes the place of the text: centred across the cell and set at its top.
            if (content.badge >= 0) {
                DrawBadge(p, content.badge, cell.left() + (cell.width() - kBadgeWidth) / 2, cell.top());
                continue;
            }
            if (content.text.empty())
                continue;
            const QRect textRect = TextRect(c, cell);
            p.setPen(ToQColor(content.color));
            // Goes through the text cache, so a text that stays the same at the same width is not
            // laid out again on each repaint.
            texts_.DrawElided(p, textRect, ToQt(content.align), ovp::ToQString(content.text));
        }
    }
}

// The box a cell's text is drawn in. TipAt measures against the same box, so a change here also
// changes when tips appear.
QRect COVListCtrl::TextRect(int c, QRect cell) const
{
    switch (model_.kind) {
    case kKindFill:
        // The order book's fills: the price in a band 3 to 64 pixels in, the volume from 1 pixel
        // in to the row's right edge less 1.
        if (c == 0)
            return QRect(cell.left() + 3, cell.top(), 61, cell.height());
        // The width is counted from the view's edge, not the cell's: a cell at 64 in a view of 200
        // starts its text at 65 with a width of 134, so it ends before pixel 199.
        return QRect(cell.left() + 1, cell.top(), std::max(0, ViewWidth() - 1 - (cell.left() + 1)), cell.height());
    case kKindText:
        return cell.adjusted(5, 0, 0, 0);
    default:
        return cell.adjusted(6, 0, -6, 0);
    }
}

void COVListCtrl::DrawBadge(QPainter& p, int badge, int x, int y) const
{
    smallImages_.Draw(p, badge, QPoint(x, y), CImageList::ILD_TRANSPARENT);
}

// A left click first highlights the row, then runs its action. To the right of the last column the
// column is -1, so the row is highlighted but OnLeftClick does nothing.
void COVListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos.y());
    if (event->button() == Qt::LeftButton) {
        if (row < 0)
            return;
        SetCurrent(row);
        OnLeftClick(row, ColumnAt(pos.x()));
    } else if (event->button() == Qt::RightButton) {
        OnRightClick(row, event->globalPosition().toPoint());
    }
}

void COVListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it was the click (its actions ran once); the second press of a double
    // click only tells the parent.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int row = RowAt(pos.y());
    const int column = ColumnAt(pos.x());
    if (row < 0 || !parentWindow)
        return;
    // A double click beside the columns is sent as column 0, since the parameter has no place for
    // -1. The record travels with the message, so the receiver need not look the row up by index.
    ovp::Post<UmGridDoubleClick>(parentWindow, static_cast<ovp::WPARAM>(std::max(column, 0)),
                                 std::make_unique<GridMessage>(GridMessage{nullptr, model_.Rows()[row], 0}));
}

// Moves the highlight and scrolls just far enough to show it; the click actions are not run. With
// no highlight yet, the arrow and page keys start at the first visible row.
void COVListCtrl::keyPressEvent(QKeyEvent* event)
{
    const int rows = static_cast<int>(model_.Rows().size());
    if (rows == 0) {
        WidgetWindow::keyPressEvent(event);
        return;
    }
    const int page = VisibleRows();
    const int at = current_;
    int to;
    switch (event->key()) {
    case Qt::Key_Up:
        to = at < 0 ? firstRow_ : at - 1;
        break;
    case Qt::Key_Down:
        to = at < 0 ? firstRow_ : at + 1;
        break;
    // With 10 rows a page and row 20 on top, row 25 goes to 20 and row 20 goes to 11, which leaves
    // the old top row as the last one on the page.
    case Qt::Key_PageUp:
        // To the top of the page first, then a page up (as the system's list does).
        to = at < 0 ? firstRow_ : (at > firstRow_ ? firstRow_ : at - (page - 1));
        break;
    case Qt::Key_PageDown: {
        // The same downwards: from row 25 to 29, the last on the page, and from 29 to 38, after
        // which row 29 is on top.
        const int bottom = firstRow_ + page - 1;
        to = at < 0 ? firstRow_ : (at < bottom ? bottom : at + (page - 1));
        break;
    }
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = rows - 1;
        break;
    default:
        WidgetWindow::keyPressEvent(event);
        return;
    }
    // The steps above may run past either end, so they are held within the list here.
    to = std::clamp(to, 0, rows - 1);
    SetCurrent(to);
    if (to < firstRow_)
        ScrollTo(to, scrollX_);
    else if (to >= firstRow_ + page)
        ScrollTo(to - page + 1, scrollX_);
}

void COVListCtrl::wheelEvent(QWheelEvent* event)
{
    // 40 units a row (a notch of 120 is three rows); smaller turns add up until they make one.
    const QPoint delta = event->angleDelta();
    if (delta.y() != 0) {
        // The remainder keeps its sign and waits for the next event: three turns of 15 make 45,
        // which is one row with 5 left over. Turning away from the user is positive and scrolls
        // up, hence the minus in the call.
        wheelRest_ += delta.y();
        const int steps = wheelRest_ / 40;
        wheelRest_ -= steps * 40;
        if (steps != 0)
            ScrollTo(firstRow_ - steps, scrollX_);
    } else {
        // Sideways turns count only when there is no vertical part; two units make a pixel.
        wheelRestX_ += delta.x();
        const int pixels = wheelRestX_ / 2;
        wheelRestX_ -= pixels * 2;
        if (pixels != 0)
            ScrollTo(firstRow_, scrollX_ - pixels);
    }
}

// The text paintEvent would draw for the cell, before eliding; empty for badges, null rows and
// kinds that paint no rows. The row must be a valid index.
QString COVListCtrl::CellText(int r, int c) const
{
    if (!PaintsRows(model_.kind, model_.subType()) || !model_.Rows()[r])
        return {};
    const Cell content = model_.CellAt(r, c);
    return content.badge >= 0 ? QString() : ovp::ToQString(content.text);
}

QString COVListCtrl::TipAt(QPoint pos) const
{
    const int r = RowAt(pos.y());
    const int c = ColumnAt(pos.x());
    if (r < 0 || c < 0)
        return {};
    const QString text = CellText(r, c);
    const auto [x, w] = ColumnSpan(c);
    const QRect textRect = TextRect(c, QRect(x, RowTop(r), w, kRowHeight));
    // A tip appears only where the text is wider than its box, that is, where it is drawn cut off.
    if (text.isEmpty() || QFontMetrics(font_).horizontalAdvance(text) <= textRect.width())
        return {};
    // Over the first shown text column (action cells have none) the tip tells the whole row, one
    // cell a line.
    const std::vector<int> order = model_.DisplayOrder();
    const auto isAction = [&](int i) {
        const std::u16string& label = model_.Columns()[i].label;
        return !label.empty() && label[0] == u'@';
    };
    // Searched in display order, so after a column move the whole-row tip goes with whichever text
    // column now stands first.
    const auto firstText = std::find_if(order.begin(), order.end(), [&](int i) { return !isAction(i); });
    if (firstText == order.end() || *firstText != c)
        return text;
    QStringList lines;
    for (int i : order) {
        const QString cell = CellText(r, i);
        const std::u16string& label = model_.Columns()[i].label;
        // Empty cells and action columns get no line; a column without a label gives its text
        // alone.
        if (cell.isEmpty() || isAction(i))
            continue;
        lines << (label.empty() ? cell : ovp::ToQString(label) + QStringLiteral(": ") + cell);
    }
    return lines.join(QLatin1Char('\n'));
}

void COVListCtrl::OnLeftClick(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    const std::u16string& label = model_.Columns()[column].label;
    Deliver(ClickPosts(model_.kind, model_.subType(), label, model_.Rows()[row], hub_), mainView, parentWindow);
}

// Asks for the menu that fits the record, highlights the row, delivers the selection's posts and
// then opens the menu. Where there is no menu (a negative popup), the highlight stays where it
// was.
void COVListCtrl::OnRightClick(int row, QPoint globalPos)
{
    if (row < 0)
        return;
    const RowPtr record = model_.Rows()[row];
    const RightClick rc = RightClickMenu(model_.kind, model_.subType(), record, hub_);
    if (rc.popup < 0)
        return;
    // The row under the cursor becomes current before its menu opens.
    SetCurrent(row);
    Deliver(rc.selectPosts, mainView, parentWindow);
    // The standard menu runs its own event loop, so new rows can arrive while it is open; nothing
    // after this line uses the row index again. The result 0 means nothing was chosen.
    const int command = menuRunner ? menuRunner(rc.popup, rc.items, globalPos) : 0;
    if (command != 0)
        ovp::Post<GridCommand>(mainView, static_cast<ovp::WPARAM>(command), 0);
}

// Handles new row lists and the redraw timer, and passes other messages to the base class. A row
// list arrives owned by the message, so its rows are moved out and not copied.
ovp::LRESULT COVListCtrl::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam)
        .On<UmGridRows>([this](ovp::WPARAM, std::unique_ptr<std::vector<RowPtr>> rows) { SetRows(std::move(*rows)); })
        .OnValue(ovp::WM_TIMER,
                 [this](ovp::WPARAM id, ovp::LPARAM) {
                     if (id != kRedrawTimerId)
                         return;
                     // The timer would otherwise fire again and again; stopping it makes this a
                     // single repaint after a column move.
                     KillTimer(kRedrawTimerId);
                     repaint();
                 })
        .Or([&] { return WidgetWindow::WindowProc(msg, wParam, lParam); });
}

}  // namespace ov::grid
