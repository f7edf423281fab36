#pragma once
// A chart host for tests: a fixed trading date, hour and market state, a small stock master, and
// the packets the windows sent to the relay server (kept for the test to read).
#include <map>
#include <mutex>
#include <vector>

#include "common/records/CPKT.h"
#include "common/ui/grid/GridRecords.h"
#include "ui/charts/ChartHost.h"

namespace ovui::charts::test {

class ChartTestHost final : public ChartHost {
public:
    int TradingDate() const override { return tradingDate; }
    int ServerHour() const override { return serverHour; }
    bool MarketOpen() const override { return marketOpen; }
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        if (code != u"005930")
            return nullptr;
        auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
        p->AddTag("SHCODE", u"005930");
        p->AddTag("HNAME", u"삼성전자");
        p->AddTag("MARKET", u"1");
        p->AddTag("ETFGUBUN", u"0");
        p->AddTag("JNILVOL", u"2000000");
        return p;
    }
    void SendToRelay(const ov::Packet& packet) override
    {
        std::lock_guard l(lock);
        sent.push_back(packet);
    }
    std::u16string CurrentCode() const override
    {
        std::lock_guard l(lock);
        return currentCode;
    }
    // Chart answers in tests carry their bars as plain text.
    std::u16string DecodeData(std::u16string_view encoded) const override { return std::u16string(encoded); }
    std::vector<ov::Packet> Sent() const
    {
        std::lock_guard l(lock);
        return sent;
    }
    void Log(int, std::u16string_view text) override
    {
        std::lock_guard l(lock);
        logged.emplace_back(text);
    }
    std::vector<std::u16string> Logged() const
    {
        std::lock_guard l(lock);
        return logged;
    }

    int tradingDate = 20240105;
    int serverHour = 10;
    bool marketOpen = true;
    std::u16string currentCode = u"005930";
    mutable std::mutex lock;
    std::vector<ov::Packet> sent;
    std::vector<std::u16string> logged;
};

// The hub as the stock tile sees it: the host's master, no lists, context stock kept.
class TileTestHub final : public ov::grid::GridHub {
public:
    explicit TileTestHub(const ChartTestHost& host) : host_(host) {}
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override
    {
        return host_.FindStock(code);
    }
    bool IsFavorite(std::u16string_view) const override { return false; }
    bool IsClosePriceStock(std::u16string_view) const override { return false; }
    void SetContextStock(std::u16string_view, int) override {}

private:
    const ChartTestHost& host_;
};

// A quote: time, price, open, high, low, the last trade's quantity and the day's volume; sign 2
// with the change from `prevClose`.
inline ov::CPKT Quote(int time, int price, int open, int high, int low, int tradeVolume, long long volume,
                      int prevClose = 0)
{
    const int change = prevClose ? price - prevClose : 0;
    const int sign = change > 0 ? 2 : change < 0 ? 5 : 3;
    const std::string text = std::to_string(time) + "|" + std::to_string(sign) + "|" +
                             std::to_string(change < 0 ? -change : change) + "|0|" + std::to_string(price) + "||" +
                             std::to_string(open) + "||" + std::to_string(high) + "||" + std::to_string(low) + "|+|" +
                             std::to_string(tradeVolume) + "|" + std::to_string(volume);
    ov::CPKT q;
    q.ParseFields(std::string_view(text), '|');
    return q;
}

inline std::u16string U(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

}  // namespace ovui::charts::test
