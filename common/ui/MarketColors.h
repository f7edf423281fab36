#pragma once
// The market's colours, written here once: the rise and fall of bars, marks, prices and buttons,
// the darker red and blue of the sign texts, the even grey. Every window and control takes them
// from here, as a 0xRRGGBB number (grids, tiles, list controls) or as a QColor. Pure; any thread.
#include <QColor>
#include <cstdint>

#include "common/ui/QtColor.h"

namespace ov::colors {

using Rgb = std::uint32_t;

inline constexpr Rgb kRiseRgb = 0xE7110E;      // 231, 17, 14
inline constexpr Rgb kFallRgb = 0x1E28EB;      // 30, 40, 235
inline constexpr Rgb kRiseTextRgb = 0xCF0000;  // 207, 0, 0: the sign codes 1 and 2
inline constexpr Rgb kFallTextRgb = 0x0000B8;  // 0, 0, 184: the sign codes 4 and 5
inline constexpr Rgb kEvenRgb = 0x323232;      // 50, 50, 50: the sign code 3, and plain text

// A QImage's pixel (opaque).
constexpr QRgb ToQRgb(Rgb rgb)
{
    return 0xFF000000u | rgb;
}

inline constexpr QColor kRise = ToQColor(kRiseRgb);
inline constexpr QColor kFall = ToQColor(kFallRgb);
inline constexpr QColor kRiseText = ToQColor(kRiseTextRgb);
inline constexpr QColor kFallText = ToQColor(kFallTextRgb);
inline constexpr QColor kEven = ToQColor(kEvenRgb);

// Which way a price went: from a sign code (1 and 2 up, 3 even, 4 and 5 down) or from a signed
// value (a change, a profit).
enum class Move { kRise, kEven, kFall };

constexpr Move MoveOfSign(int sign)
{
    return sign < 3 ? Move::kRise : sign > 3 ? Move::kFall : Move::kEven;
}

template <class Number>
constexpr Move MoveOf(Number value)
{
    return value > 0 ? Move::kRise : value < 0 ? Move::kFall : Move::kEven;
}

// The colours a move is drawn in.
struct Palette {
    Rgb rise, even, fall;
};
inline constexpr Palette kBars{kRiseRgb, kEvenRgb, kFallRgb};
inline constexpr Palette kTexts{kRiseTextRgb, kEvenRgb, kFallTextRgb};
inline constexpr Palette kFormRates{kRiseRgb, 0x000000, kFallRgb};  // the order forms: even in black

constexpr Rgb SignRgb(Move move, const Palette& palette = kBars)
{
    return move == Move::kRise ? palette.rise : move == Move::kFall ? palette.fall : palette.even;
}

constexpr QColor SignColor(Move move, const Palette& palette = kBars)
{
    return ToQColor(SignRgb(move, palette));
}

}  // namespace ov::colors
