#pragma once
// The category list request (GBN 3014) that the category menu and the stock-list pane both send:
// the hub drops the old category's records, and the request names their codes and what the new
// category needs (the chosen watch-list group, the alarm or close-price codes, or the market
// filter and the buy-strength switch). GUI thread.
#include <optional>

#include "ui/panes/PaneHost.h"

namespace ovui {

struct CategoryFilter {
    int market = 2;                   // 0 all, 1 KOSPI, 2 KOSDAQ
    int buyStrength = 0;              // the check box "매수강도적용"
    std::optional<ov::Packet> group;  // the chosen watch-list group (3009)
};

// Resets the hub to `category` and sends its request; without a relay socket nothing changes.
// Returns whether a request went out.
bool RequestCategoryList(const PaneHost& link, ov::Category category, const CategoryFilter& filter);

}  // namespace ovui
