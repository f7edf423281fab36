#pragma once
// Quote notices of one burst folded into one pass of a list window: the notices name their stock
// by value (ov::link::PackStockCode); a notice that names none stands for every stock. GUI thread
// only.
#include <set>
#include <string>
#include <string_view>

#include "common/link/StockCodeParam.h"

namespace ov::grid {

class QuoteNotices {
public:
    struct Batch {
        bool all = false;
        std::set<std::u16string, std::less<>> codes;
        bool Has(std::u16string_view code) const { return all || codes.contains(code); }
        bool Empty() const { return !all && codes.empty(); }
    };

    void Add(ovp::LPARAM packedCode)
    {
        if (packedCode == 0)
            pending_.all = true;
        else
            pending_.codes.insert(ov::link::UnpackStockCode(packedCode));
    }
    Batch Take()
    {
        Batch out = std::move(pending_);
        pending_ = Batch{};
        return out;
    }

private:
    Batch pending_;
};

}  // namespace ov::grid
