#pragma once
// The controls keep their colours as 0xRRGGBB numbers (grids, tiles, list controls); this is their
// one way to a Qt colour. Pure; any thread.
#include <QColor>
#include <cstdint>

namespace ov {

constexpr QColor ToQColor(std::uint32_t rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

}  // namespace ov
