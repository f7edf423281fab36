/*
 * Fills a sell rule from one line by piece position, then derives the hold price for rules that
 * carry it in holdValue.
 */
#include "engine/records/MMSTG.h"

#include "common/records/RecordLine.h"

namespace ove {

void MMSTG::Parse(std::string_view line)
{
    const auto p = ov::RecordLine::Split(line, true);
    auto i = [&](std::size_t n) { return ov::RecordLine::ReadInt(ov::RecordLine::Piece(p, n)); };
    auto d = [&](std::size_t n) { return ov::RecordLine::ReadDouble(ov::RecordLine::Piece(p, n)); };
    seqNo = i(0);
    code = std::string(ov::RecordLine::Piece(p, 1));
    loanDate = i(2);
    // Piece 3 is not used; the percents start at piece 4.
    cut = d(4);
    target = d(5);
    holdValue = d(6);
    holdKind = i(7);
    holdPrice = i(8);
    splitCount = i(9);
    splitInterval = i(10);
    targetSplitBase = i(11);
    targetQty = i(12);
    unitQty = i(13);
    targetSold = i(14);
    stopSold = i(15);
    holdSold = i(16);
    qty = i(17);
    holdMode = i(18);
    highPrice = i(19);
    // Needs holdMode, holdPrice and holdValue already read. With mode 1, price 0 and value 70500.9
    // the price becomes 70500; a nonzero price is kept.
    if (holdMode == 1 && holdPrice == 0) {
        // Truncated toward zero; a value beyond the int range is not a price.
        holdPrice = (holdValue > -2147483648.0 && holdValue < 2147483648.0) ? static_cast<int>(holdValue) : 0;
    }
}

}  // namespace ove
