#include "sim/market/MarketCharts.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "sim/market/MarketFeed.h"
#include "sim/market/MarketWire.h"
#include "sim/relay/RelayServer.h"

struct MarketCharts::State {
    RelayServer* relay = nullptr;
    MarketFeed* feed = nullptr;

    void OnChartRequest(int session, const std::string& text) const
    {
        const MarketModel& model = feed->Model();
        auto tag = [&](const char* name) { return RelayServer::Tag(text, name).value_or(""); };
        const int stock = model.Find(tag("STKCD"));
        if (stock < 0)
            return;
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        const int today = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
        const int count = std::clamp(std::atoi(tag("CNT").c_str()), 0, 2000);
        relay->PushTo(session, marketwire::ChartPacket(model.Stocks()[std::size_t(stock)], model.Quote(stock),
                                                       tag("TM"), std::atoi(tag("CHART_ID").c_str()), count, today));
    }
};

MarketCharts::MarketCharts(RelayServer& relay, MarketFeed& feed) : state_(std::make_shared<State>())
{
    state_->relay = &relay;
    state_->feed = &feed;
    std::weak_ptr<const State> weak = state_;
    handler_ = relay.AddKindHandler(3011, [weak](int session, const std::string& text) {
        if (auto s = weak.lock())
            s->OnChartRequest(session, text);
    });
}

MarketCharts::~MarketCharts()
{
    state_->relay->RemoveKindHandler(handler_);
}
