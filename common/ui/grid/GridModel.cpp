/*
 * Keeps a grid's columns in two parallel lists, the packets that go to the layout file and the
 * view that clicks and cells use, and keeps the rows in the header's order. Choosing a sub-type
 * reads its layout and ends in DefineColumns, which rebuilds the view and arms the save timer.
 * Resizes and moves change the view alone, and SaveLayout folds them back into the packets before
 * it compares and writes. A full sort goes through Resort, after which ReplaceRow can move a
 * single row.
 */
#include "common/ui/grid/GridModel.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <optional>

#include "platform/files/RegularFile.h"
#include "platform/text/Codepage.h"

namespace ov::grid {

// A window that exists to receive the timer message. Each Arm uses the same id and starts the
// delay over, so a run of quick changes ends in one save.
class GridModel::Timer : public ovp::Window {
public:
    explicit Timer(GridModel& owner) : owner_(owner) { Create("", "OVGridSaveTimer"); }
    ~Timer() override { Destroy(); }
    void Arm() { ovp::SetTimer(handle(), kSaveTimerId, kSaveDelayMs); }

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override
    {
        if (msg == ovp::WM_TIMER && wParam == kSaveTimerId) {
            // The timer would otherwise fire again every second; stopping it first makes each Arm
            // good for one save.
            ovp::KillTimer(handle(), kSaveTimerId);
            owner_.SaveLayout();
            return 0;
        }
        return Window::WindowProc(msg, wParam, lParam);
    }

private:
    GridModel& owner_;
};

LayoutFolders::LayoutFolders(std::filesystem::path programFolder)
    : user(UserLayoutFolder()), defaults(std::move(programFolder))
{}

LayoutFolders::LayoutFolders(std::filesystem::path userFolder, std::filesystem::path programFolder)
    : user(std::move(userFolder)), defaults(std::move(programFolder))
{}

std::filesystem::path UserLayoutFolder()
{
    std::filesystem::path base;
    // Only an absolute path counts: a relative or empty value falls through to HOME. With neither
    // usable the result is empty, which turns saving off in SaveLayout.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        return {};
    const std::filesystem::path folder = base / "ovtrader";
    std::error_code ec;
    // The error code keeps a failure from throwing; the path is returned even when the folder
    // could not be made.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

GridModel::GridModel(LayoutFolders folders)
    : folder_(std::move(folders.user)), defaults_(std::move(folders.defaults)), timer_(std::make_unique<Timer>(*this))
{}

// Defined here because unique_ptr needs the complete Timer type to delete it.
GridModel::~GridModel() = default;

void GridModel::SetGridType(int subType)
{
    subType_ = subType;
    // Both values describe the file of the sub-type being left. Kept, they could block the new
    // one's saves or make SaveLayout compare against the wrong file.
    keepFile_ = false;
    onDisk_.clear();
    std::optional<std::vector<Packet>> columns;
    if (!folder_.empty()) {
        const std::filesystem::path file = LayoutFilePath(folder_, kind, subType);
        std::vector<Packet> read;
        const LayoutRead result = ReadLayoutFile(file, read);
        if (result == LayoutRead::Sound) {
            onDisk_ = read;
            columns = std::move(read);
        } else if (result == LayoutRead::Damaged)
            KeepDamagedLayout(file);
    }
    // onDisk_ stays empty on this path, so the save that follows writes the shipped layout into
    // the user's folder as a file of its own.
    if (!columns && !defaults_.empty() && defaults_ != folder_)
        columns = ReadLayoutFile(LayoutFilePath(defaults_, kind, subType));
    DefineColumns(columns ? std::move(*columns) : std::vector<Packet>{});
}

void GridModel::KeepDamagedLayout(const std::filesystem::path& file)
{
    // The file goes aside whole before the save a second from now could write over it: whatever
    // it held is still there for whoever mends it. The grid shows its default set meanwhile.
    std::u16string notice =
        u"화면 배치 파일(" + ovp::Utf8ToUtf16(file.filename().string()) + u")을 읽을 수 없어 기본 배치로 보여줍니다.\n";
    if (const auto aside = ovp::KeepFileAside(file)) {
        notice += u"원래 파일은 " + ovp::Utf8ToUtf16(aside->filename().string()) + u" 으로 보관했습니다.";
    } else {
        // Holds until the next SetGridType, which tries the file afresh.
        keepFile_ = true;
        notice += u"원래 파일을 지키려고 이 화면의 배치는 저장하지 않습니다.";
    }
    TellLayoutNotice(std::move(notice));
}

void GridModel::DefineColumns(std::vector<Packet> columns)
{
    columns_ = columns.empty() ? DefaultColumns(subType_) : std::move(columns);
    cycle_.ClearMark();
    RebuildView();
    // Defining the header's items changes them, and every change is saved a second later.
    ArmSave();
}

void GridModel::RebuildView()
{
    // view_[i] is built from columns_[i], and SaveLayout counts on the two lists staying in step.
    ++columnsVersion_;
    view_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i)
        view_.push_back(ColumnFromPacket(columns_[i], static_cast<int>(i)));
}

void GridModel::ArmSave()
{
    timer_->Arm();
}

void GridModel::SaveLayout()
{
    if (subType_ == 0 || folder_.empty() || keepFile_)
        return;
    std::vector<int> widths, orders;
    for (const Column& c : view_) {
        widths.push_back(c.width);
        orders.push_back(c.order);
    }
    // Has to come before the comparison: until here columns_ lacks the user's resizes and moves,
    // and would look the same as the file.
    UpdateColumnPackets(columns_, widths, orders);
    // A switch of sub-type saves the one it leaves, and the start switches the balance pane to
    // the sub-type it just read: a layout the file already holds is not written again.
    if (!onDisk_.empty() && columns_ == onDisk_)
        return;
    // onDisk_ changes only after a successful write, so a failed one is tried again at the next
    // save.
    if (WriteLayoutFile(LayoutFilePath(folder_, kind, subType_), columns_)) {
        ++saves_;
        onDisk_ = columns_;
    }
}

void GridModel::ResizeColumn(int i, int width)
{
    if (i < 0 || static_cast<std::size_t>(i) >= view_.size() || view_[i].fixed)
        return;
    view_[i].width = std::clamp(width, 0, kMaxColumnWidth);
    ArmSave();
}

void GridModel::MoveColumns(const std::vector<int>& displayOrders)
{
    if (displayOrders.size() != view_.size())
        return;
    // For three columns {2, 0, 1} sorts to 0, 1, 2 and passes, while {0, 0, 2} fails at the second
    // place and changes nothing.
    std::vector<int> sorted = displayOrders;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != static_cast<int>(i))
            return;  // not a permutation: the header never makes one
    for (std::size_t i = 0; i < view_.size(); ++i)
        view_[i].order = displayOrders[i];
    ArmSave();
}

std::vector<int> GridModel::DisplayOrder() const
{
    // Turns the column-to-place orders around: orders {2, 0, 1} give the columns {1, 2, 0}.
    // Columns with equal orders stay in index order.
    std::vector<int> idx(view_.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return view_[a].order < view_[b].order; });
    return idx;
}

void GridModel::SetRows(std::vector<RowPtr> rows)
{
    rows_ = std::move(rows);
    sorted_ = false;
}

namespace {

// The label is a view, not a copy, so an Order is to be used before the columns are redefined.
struct Order {
    HeaderSort sort;
    std::u16string_view label;
};

// The comparators find their key by label, not by index. An index outside the current columns
// becomes -1, which selects the row family's own order.
Order EffectiveOrder(const SortCycle& cycle, const std::vector<Column>& view)
{
    Order o{cycle.Current(), u""};
    if (o.sort.column >= 0 && static_cast<std::size_t>(o.sort.column) < view.size())
        o.label = view[o.sort.column].label;
    else
        o.sort.column = -1;
    return o;
}

}  // namespace

void GridModel::Resort()
{
    const Order o = EffectiveOrder(cycle_, view_);
    SortRows(rows_, kind, subType_, o.sort, o.label);
    sorted_ = true;
}

std::pair<int, int> GridModel::ReplaceRow(int r, RowPtr record)
{
    if (r < 0 || static_cast<std::size_t>(r) >= rows_.size())
        return {-1, -1};
    rows_[r] = std::move(record);
    if (!sorted_)
        return {r, r};
    const Order o = EffectiveOrder(cycle_, view_);
    auto less = [&](const RowPtr& a, const RowPtr& b) {
        // Null rows rank after every record, as SortRows leaves them; the binary searches below
        // need the same order.
        if (!a || !b)
            return a && !b;
        return CompareRowsInOrder(kind, subType_, *a, *b, o.sort, o.label) < 0;
    };
    // The other rows stay sorted: find the row's place among them (after its equals).
    const auto row = rows_.begin() + r;
    // With keys 10 20 30 40, row 3 changed to 15 goes to place 1. Row 0 changed to 35 finds
    // position 3, less one for the place it vacates, so it ends at 2.
    int to;
    if (row != rows_.begin() && less(*row, *(row - 1)))
        to = static_cast<int>(std::upper_bound(rows_.begin(), row, *row, less) - rows_.begin());
    else if (row + 1 != rows_.end() && less(*(row + 1), *row))
        to = static_cast<int>(std::upper_bound(row + 1, rows_.end(), *row, less) - rows_.begin()) - 1;
    else
        return {r, r};
    if (to < r)
        std::rotate(rows_.begin() + to, row, row + 1);
    else
        std::rotate(row, row + 1, rows_.begin() + to + 1);
    // Every row between the two places has shifted by one, so the whole span counts as changed.
    return {std::min(r, to), std::max(r, to)};
}

void GridModel::HeaderClick(int c)
{
    if (c < 0 || static_cast<std::size_t>(c) >= view_.size())
        return;
    // Clicks on one column go ascending, descending, then unmarked; the third sorts holdings by
    // stock name again, for example.
    cycle_.Click(c, subType_);
    Resort();
}

void GridModel::RestoreSort()
{
    if (cycle_.Restore(subType_))
        Resort();
}

Cell GridModel::CellAt(int r, int c) const
{
    if (r < 0 || static_cast<std::size_t>(r) >= rows_.size() || !rows_[r] || c < 0 ||
        static_cast<std::size_t>(c) >= view_.size())
        return Cell{};
    return CellFor(kind, subType_, view_[c], c, *rows_[r]);
}

Rgb GridModel::BackgroundAt(int c, bool highlighted) const
{
    if (highlighted)
        return selectedColor;
    // With no sorted column the current index is -1, which matches no real column.
    if (c == cycle_.Current().column)
        return sortedColor;
    return rowColor;
}

}  // namespace ov::grid
