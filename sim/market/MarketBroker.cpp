/*
 * Turns market trades into real-time frames for the broker's client: the constructor subscribes to
 * the feed, and its listener sends what PayloadFor builds, or nothing when that is empty.
 */
#include "sim/market/MarketBroker.h"

#include "sim/base/BrokerFeed.h"
#include "sim/market/MarketWire.h"

MarketBroker::MarketBroker(BrokerFeed& script, BrokerFrames& server, MarketFeed& feed)
    : script_(script), server_(server), feed_(feed)
{
    // Trade feeds are keyed by six-digit codes, several of them in one registration.
    script_.SetKeyLength("S3_", 6);
    script_.SetKeyLength("K3_", 6);
    feed_.AddListener([this](const MarketEvent& e) {
        if (e.kind != MarketEvent::Kind::Trade)
            return;
        const std::string payload = PayloadFor(e.quote);
        if (!payload.empty())
            server_.SendFrame(1, 0x03, 0, 'D', payload);
    });
}

std::string MarketBroker::PayloadFor(const MarketQuote& trade) const
{
    const auto& stocks = feed_.Model().Stocks();
    // The index is checked before it picks the stock that decides the feed.
    if (trade.stock < 0 || trade.stock >= int(stocks.size()))
        return {};
    const std::string feed = marketwire::TradeFeedCode(stocks[std::size_t(trade.stock)]);
    // Feed and code must both match: a KOSDAQ stock registered under S3_ gets no record.
    if (!script_.Registered().count({feed, trade.code}))
        return {};
    return BrokerFeed::Records({{feed, trade.code, marketwire::TradeRecord(trade)}});
}
