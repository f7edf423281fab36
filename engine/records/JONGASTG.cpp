/*
 * Fills a close-price-buy strategy from one line, picking pieces by their position.
 */
#include "engine/records/JONGASTG.h"

#include "common/records/RecordLine.h"

namespace ove {

void JONGASTG::Parse(std::string_view line)
{
    const auto p = ov::RecordLine::Split(line, true);
    auto i = [&](std::size_t n) { return ov::RecordLine::ReadInt(ov::RecordLine::Piece(p, n)); };
    auto d = [&](std::size_t n) { return ov::RecordLine::ReadDouble(ov::RecordLine::Piece(p, n)); };
    seq = i(0);
    // Piece 1 is not used, so the code comes from piece 2. Order state, the in-flight flags and
    // name are not touched here.
    code = std::string(ov::RecordLine::Piece(p, 2));
    startDate = i(3);
    endDate = i(4);
    qty = i(5);
    cut = d(6);
    target = d(7);
    holdValue = d(8);
    holdKind = i(9);
    splitCount = i(10);
    splitInterval = i(11);
    targetSplitBase = i(12);
}

}  // namespace ove
