#include "engine/records/AUTOSTG.h"

#include "common/records/RecordLine.h"

namespace ove {

void AUTOSTG::Parse(std::string_view line)
{
    const auto p = ov::RecordLine::Split(line, true);
    auto i = [&](std::size_t n) { return ov::RecordLine::ReadInt(ov::RecordLine::Piece(p, n)); };
    auto d = [&](std::size_t n) { return ov::RecordLine::ReadDouble(ov::RecordLine::Piece(p, n)); };
    seq = i(0);
    code = std::string(ov::RecordLine::Piece(p, 2));
    creditCode = std::string(ov::RecordLine::Piece(p, 3));
    lowerBound = i(4);
    upperBound = i(5);
    count = i(6);
    interval = i(7);
    qty = i(8);
    unitQty = i(9);
    boughtQty = i(10);
    cut = d(11);
    target = d(12);
    holdValue = d(13);
    holdKind = i(14);
    splitCount = i(15);
    splitInterval = i(16);
    targetSplitBase = i(17);
}

}  // namespace ove
