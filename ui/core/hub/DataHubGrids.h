#pragma once
// The data hub as the windows' grids, pickers and tiles see it (their clicks, menus and marks).
// Any thread: the hub answers under its own lock.
#include "common/ui/grid/GridRecords.h"
#include "ui/core/hub/PaneData.h"

namespace ovui {

class DataHubGrids final : public ov::grid::GridHub {
public:
    explicit DataHubGrids(PaneData& hub) : hub_(hub) {}
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        return hub_.FindStock(code);
    }
    bool IsFavorite(std::u16string_view code) const override { return hub_.IsFavorite(code); }
    bool IsClosePriceStock(std::u16string_view code) const override { return hub_.IsClosePriceStock(code); }
    void SetContextStock(std::u16string_view code, int price) override { hub_.SetContextStock(code, price); }

private:
    PaneData& hub_;
};

}  // namespace ovui
