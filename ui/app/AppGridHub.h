#pragma once
// The data hub as the program's grids see it (their clicks and menus): the stock master, the
// watch lists, the close-price list and the context stock of the stock-list menu. GUI thread.
#include "common/ui/grid/GridRecords.h"
#include "ui/core/hub/CDataHub.h"

namespace ovui {

class AppGridHub final : public ov::grid::GridHub {
public:
    explicit AppGridHub(CDataHub& hub) : hub_(hub) {}
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        return hub_.FindStock(code);
    }
    bool IsFavorite(std::u16string_view code) const override { return hub_.IsFavorite(code); }
    bool IsClosePriceStock(std::u16string_view code) const override { return hub_.IsClosePriceStock(code); }
    void SetContextStock(std::u16string_view code, int price) override { hub_.SetContextStock(code, price); }

private:
    CDataHub& hub_;
};

}  // namespace ovui
