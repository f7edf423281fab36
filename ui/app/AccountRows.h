#pragma once
// The engine link's records as rows of the account lists: each record's fields in the places of
// its line, with the stock's name and quote, so the grids read them as they read the engine's
// lines. Copies taken from the link's copies; any thread.
#include <optional>
#include <string_view>
#include <vector>

#include "common/ui/grid/GridRecords.h"
#include "ui/core/records/AccountRecords.h"

namespace ovui {

class CEngineLink;

ov::grid::AccountRow HoldingRow(const CJanData& h);
ov::grid::AccountRow OrderRow(const CCheData& o);
ov::grid::AccountRow StrategyRow(const CMMData& m);
// The rows of one list (101-105, 110, 114); none for another kind.
std::vector<ov::grid::AccountRow> ListRows(const CEngineLink& link, ov::ListKind kind);
// The row of one record that the link reports changed: a holding by its "%s_%08d" key (101), an
// automatic-trading or close-price strategy by its code (102, 105); none when it is gone.
std::optional<ov::grid::AccountRow> ListRow(const CEngineLink& link, ov::ListKind kind, std::u16string_view key);

}  // namespace ovui
