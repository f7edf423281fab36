#pragma once
// The data hub as the common library's windows in the panes see it (the grid, the tiles, the
// time picker and the recent-stock tabs): stocks, watch-list and close-price membership by code,
// the trading dates and the server clock, the recent list; requests go out on the pane's relay
// link. The market filter and the buy-strength check belong to the pane that has them (the
// stock list); elsewhere they read 0. GUI thread.
#include <functional>

#include "common/ui/tiles/PastTimeWindows.h"
#include "ui/panes/PaneHost.h"

namespace ovui {

class PaneHub final : public ov::tiles::PastTimeHub {
public:
    // `link` must outlive the adapter (the pane keeps both).
    explicit PaneHub(PaneHost& link, std::function<int()> market = {}, std::function<int()> check = {});

    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override;
    bool IsFavorite(std::u16string_view code) const override;
    bool IsClosePriceStock(std::u16string_view code) const override;
    void SetContextStock(std::u16string_view code, int price) override;

    std::vector<std::u16string> TradingDates() const override;
    int TradingDate() const override;
    int ServerDate() const override;
    int ServerHhmm() const override;
    ov::Category Category() const override;
    int Market() const override;
    int Check() const override;
    std::u16string ResetCategory(ov::Category category) override;
    void SetPastTime(const std::u16string& time) override;
    void SendToRelay(const ov::Packet& packet) override;
    bool RemoveRecentStock(const std::u16string& code) override;

private:
    PaneHost& link_;
    std::function<int()> market_, check_;
};

}  // namespace ovui
