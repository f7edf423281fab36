#pragma once
// What each cell of a grid row shows: text, text colour, alignment or a badge. The painters of
// the grid draw exactly this; the model is separate so that every label table can be checked
// without a window. A cell is chosen by its column's label, never by its position (the fills
// list of the order book, whose two columns have no labels, and the plain text rows go by
// position).
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ui/MarketColors.h"
#include "common/ui/grid/GridColumns.h"
#include "common/ui/grid/GridRecords.h"

namespace ov::grid {

// 0x00RRGGBB.
using Rgb = std::uint32_t;
constexpr Rgb MakeRgb(int r, int g, int b)
{
    return (Rgb(r) << 16) | (Rgb(g) << 8) | Rgb(b);
}

inline constexpr Rgb kTextDefault = ov::colors::kEvenRgb;
inline constexpr Rgb kTextUp = ov::colors::kRiseRgb;
inline constexpr Rgb kTextDown = ov::colors::kFallRgb;
// Backgrounds (the grid's default colours; an owner may set others).
inline constexpr Rgb kRowColor = MakeRgb(255, 255, 255);
inline constexpr Rgb kSelectedColor = MakeRgb(253, 239, 243);
inline constexpr Rgb kSortedColor = MakeRgb(250, 250, 250);
inline constexpr Rgb kHeaderFill = MakeRgb(234, 234, 234);
inline constexpr Rgb kHeaderAlarmFill = MakeRgb(226, 206, 237);  // "포착가", "알람가1", "알람가2"
// The order book's fills list and the plain text rows.
inline constexpr Rgb kFillRowSelected = MakeRgb(253, 239, 243);
inline constexpr Rgb kFillRowEven = MakeRgb(248, 248, 248);
inline constexpr Rgb kFillRowOdd = MakeRgb(255, 255, 255);
inline constexpr Rgb kTextRowSelected = MakeRgb(140, 190, 240);

enum class Align { Left, Centre, Right };

// Badge indexes of the badge strip.
inline constexpr int kBadgeBuy = 0;
inline constexpr int kBadgeSell = 1;
inline constexpr int kBadgeStrategy = 2;
inline constexpr int kBadgeDelete = 5;
inline constexpr int kBadgeImminent = 11;
inline constexpr int kBadgeReverse = 13;
inline constexpr int kBadgeStrategyGrey = 14;

struct Cell {
    std::u16string text;
    Rgb color = kTextDefault;
    Align align = Align::Left;
    int badge = -1;  // >= 0: draw that badge instead of text
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The painter's cell for the column (label and, for the practice list, its ALIGN) of a row.
// `columnIndex` serves the fills and text rows. A label the painter does not know gives an empty
// cell; so does a grid (kind, sub-type) that paints nothing.
Cell CellFor(int kind, int subType, const Column& column, int columnIndex, const GridRecord& record);

// Whether the grid paints anything for this kind and sub-type (kind 1 with a sub-type of no
// account list paints nothing).
bool PaintsRows(int kind, int subType);

// Number texts of the cells.
std::u16string DateText(std::u16string digits);  // '.' before the fifth and eighth character
std::u16string DateFromInt(std::int64_t value, bool eightDigits);
std::u16string TimeFromInt(std::int64_t hhmmss);  // "%06d" with ':' before the third and sixth

}  // namespace ov::grid
