#pragma once
// A grid's columns: the column packet (TXT, WIDTH, ALIGN, FIXED, IORDER), the default set of
// each sub-type, and the layout file "grid_<kind>_<sub-type>.grd" in which the grid keeps the
// user's widths and order. Columns are found by their label, never by position; a label that
// begins with '@' is an action cell whose header text is not drawn.
//
// Layout files are UTF-16LE with a byte-order mark, one column packet text per line, lines ended
// by CR CR LF; the reader also takes UTF-8 with a byte-order mark and any line end, and trims
// every line. A file is accepted only when it is sound: every non-empty line a column packet
// with a label, every width within 0..kMaxColumnWidth, and the display orders a permutation of
// the column positions (a missing IORDER reads 0, a negative one the column's own position).
// Anything else gives the default set, as a missing file does. A file is always replaced whole
// (temporary file, flush, rename), so a crash mid-write leaves the old layout.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/packet/Packet.h"

namespace ov::grid {

inline constexpr int kMaxColumnWidth = 2000;

// Header format codes of ALIGN.
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignRight = 1;
inline constexpr int kAlignCentre = 2;

// One column as the grid uses it, read from its packet.
struct Column {
    std::u16string label;  // TXT
    int width = 0;         // WIDTH
    int align = 0;         // ALIGN
    bool fixed = false;    // FIXED == 1
    int order = 0;         // IORDER (display position)
    bool IsAction() const { return !label.empty() && label.front() == u'@'; }
    // The header text: empty for an action cell.
    std::u16string HeaderText() const { return IsAction() ? std::u16string() : label; }
    friend bool operator==(const Column&, const Column&) = default;
};

// A packet of kind 0 with TXT, WIDTH, ALIGN, FIXED, IORDER in that order.
Packet MakeColumnPacket(std::u16string_view label, int width, int order, int fixed, int align);
// The column a packet describes (missing tags: empty label, 0; negative IORDER: `position`).
Column ColumnFromPacket(const Packet& packet, int position);

// Every packet's column.
std::vector<Column> ColumnsOf(const std::vector<Packet>& packets);

// The default column packets of a sub-type (chosen by the sub-type alone, whatever the kind).
std::vector<Packet> DefaultColumns(int subType);

// "<folder>/grid_<kind>_<subType>.grd".
std::filesystem::path LayoutFilePath(const std::filesystem::path& folder, int kind, int subType);

// The column packets of a sound layout file; nothing when the file is missing, unreadable,
// empty or unsound (the caller then takes the default set).
std::optional<std::vector<Packet>> ReadLayoutFile(const std::filesystem::path& file);
// The same, telling a missing file from one that is there but damaged: cut, junk, larger than a
// text file is read, unreadable, or not a file at all (a folder in its place).
enum class LayoutRead { Missing, Sound, Damaged };
LayoutRead ReadLayoutFile(const std::filesystem::path& file, std::vector<Packet>& columns);

// A damaged layout file of the user's is told to the user. The program installs where the texts
// go (called on the thread that finds the file; empty: they wait); texts found before it wait
// and go to it when it is installed. Any thread.
void SetLayoutNoticeSink(std::function<void(std::u16string)> sink);
void TellLayoutNotice(std::u16string notice);
// The same check on a file's text (for tests and for the reader).
std::optional<std::vector<Packet>> ParseLayoutText(std::u16string_view text);
bool LayoutIsSound(const std::vector<Packet>& columns);

// Replaces the file with the packets' texts; false when it cannot be written (the old file stays).
bool WriteLayoutFile(const std::filesystem::path& file, const std::vector<Packet>& columns);

// What the grid's columns become for a sub-type: the layout file's columns when it is sound,
// else the default set.
std::vector<Packet> LoadColumns(const std::filesystem::path& folder, int kind, int subType);

// The packets with WIDTH and IORDER replaced (each removed and added again at the end) by the
// header's current widths and display orders, as the grid writes them.
void UpdateColumnPackets(std::vector<Packet>& columns, const std::vector<int>& widths, const std::vector<int>& orders);

}  // namespace ov::grid
