#pragma once
// The data hub as the engine link's answers use it: the stock master, the server clock, the
// market status and the date two trading days ahead. Holds a reference; any thread (the hub
// locks itself).
#include "ui/core/hub/CDataHub.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {

class LinkHub final : public CEngineLink::HubHost {
public:
    explicit LinkHub(CDataHub& hub) : hub_(hub) {}
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        return hub_.FindStock(code);
    }
    int TradingDate() const override { return hub_.TradingDate(); }
    int ServerHour() const override { return hub_.ServerHour(); }
    void SetServerTime(const std::u16string& text) override { hub_.SetServerTime(text); }
    void SetMarketStatus(int market, int status) override { hub_.SetMarketStatus(market, status); }
    int DatePlus2() const override { return hub_.DatePlus2(); }

private:
    CDataHub& hub_;
};

}  // namespace ovui
