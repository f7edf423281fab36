#pragma once
// The state of one grid apart from its window: kind and sub-type, the column packets, the rows
// (co-owned record snapshots, see GridRecords.h), the header's sort cycle remembered per
// sub-type, and the layout file written one second after the last column change. The grid
// window (GridView) draws and clicks through it; tests drive it directly.
//
// One thread: the thread that creates the model owns its save timer and must pump its window
// messages (the Qt GUI thread does so through its event loop).
#include <filesystem>
#include <memory>
#include <vector>

#include "common/packet/Packet.h"
#include "common/ui/grid/GridCells.h"
#include "common/ui/grid/GridColumns.h"
#include "common/ui/grid/GridRecords.h"
#include "common/ui/grid/GridSort.h"
#include "platform/window/Window.h"

namespace ov::grid {

// Where a grid keeps its layout files. It writes them into the user's settings folder (a
// read-only install never saves into the program's folder) and reads them from there first, then
// from the program's folder (the layouts an install ships, as defaults), then takes the default
// set. One folder given alone is the program's folder; the user's folder is UserLayoutFolder().
struct LayoutFolders {
    LayoutFolders(std::filesystem::path programFolder);  // NOLINT: one folder reads as the program's
    LayoutFolders(std::filesystem::path userFolder, std::filesystem::path programFolder);
    std::filesystem::path user;
    std::filesystem::path defaults;
};

// The user's folder of layouts, made when missing: $XDG_CONFIG_HOME/ovtrader, else
// $HOME/.config/ovtrader.
std::filesystem::path UserLayoutFolder();

inline constexpr ovp::UINT_PTR kSaveTimerId = 10203;
inline constexpr ovp::UINT kSaveDelayMs = 1000;

class GridModel {
public:
    explicit GridModel(LayoutFolders folders);
    ~GridModel();
    GridModel(const GridModel&) = delete;
    GridModel& operator=(const GridModel&) = delete;

    int kind = 0;
    Rgb rowColor = kRowColor;
    Rgb selectedColor = kSelectedColor;
    Rgb sortedColor = kSortedColor;

    int subType() const { return subType_; }
    // Sets the sub-type without loading its layout (an owner that defines its columns itself).
    void SetSubType(int subType) { subType_ = subType; }
    // Selects a sub-type: its layout file's columns (or the default set), no column marked. Like
    // any change of the columns, this writes the layout file one second later.
    void SetGridType(int subType);
    // Replaces the columns by these packets (the default set when empty).
    void DefineColumns(std::vector<Packet> columns = {});
    // Writes the layout now (nothing for sub-type 0, when the folder cannot be written, or when
    // the user's file already holds this layout: read from it, or written last).
    void SaveLayout();

    // The user resized column i, or moved columns (the display order of every column).
    void ResizeColumn(int i, int width);
    void MoveColumns(const std::vector<int>& displayOrders);

    // Counts the redefinitions of the column set (SetGridType, DefineColumns): a column index
    // taken before a redefinition means nothing after it.
    unsigned ColumnsVersion() const { return columnsVersion_; }

    const std::vector<Packet>& ColumnPackets() const { return columns_; }
    const std::vector<Column>& Columns() const { return view_; }
    // Column indexes in display order.
    std::vector<int> DisplayOrder() const;

    // The rows, in insertion order until sorted.
    void SetRows(std::vector<RowPtr> rows);
    const std::vector<RowPtr>& Rows() const { return rows_; }

    // A header click on column c: the three-state cycle, then the sort.
    void HeaderClick(int c);
    // Re-applies the sub-type's remembered sort (rows stay as they are without one).
    void RestoreSort();
    const HeaderSort& Sort() const { return cycle_.Current(); }
    int HeaderState(int c) const { return cycle_.StateOf(c); }
    // Sorts the rows again by the current sort (after the rows' quotes changed).
    void Resort();
    // Replaces row r's record; when the rows are sorted, moves only that row to its sorted place.
    // Returns the first and last row index that changed ({-1, -1} for a bad index).
    std::pair<int, int> ReplaceRow(int r, RowPtr record);

    // The cell of row r, column c (empty for a row without record).
    Cell CellAt(int r, int c) const;
    // The background of a cell: selection, then the sorted column, then the row colour.
    Rgb BackgroundAt(int c, bool highlighted) const;

    // Layout files written so far (for tests and the demo).
    int SaveCount() const { return saves_; }

private:
    // Moves a damaged layout file of the user's aside (else keeps the grid from saving over it)
    // and tells the user.
    void KeepDamagedLayout(const std::filesystem::path& file);
    class Timer;
    void RebuildView();
    void ArmSave();
    std::filesystem::path folder_;    // written and read first
    std::filesystem::path defaults_;  // read when folder_ has no sound file
    int subType_ = 0;
    std::vector<Packet> columns_;
    std::vector<Column> view_;
    std::vector<RowPtr> rows_;
    SortCycle cycle_;
    bool sorted_ = false;
    int saves_ = 0;
    bool keepFile_ = false;  // the sub-type's damaged file could not be moved aside: never written over
    // What the sub-type's file in folder_ holds, as read or last written (empty: unknown or none).
    std::vector<Packet> onDisk_;
    unsigned columnsVersion_ = 0;
    std::unique_ptr<Timer> timer_;
};

}  // namespace ov::grid
