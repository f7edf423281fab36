#include "ui/app/AccountRows.h"

#include <cstdio>
#include <string>

#include "common/packet/PacketSubCodes.h"
#include "ui/core/link/CEngineLink.h"

namespace ovui {
namespace {

template <class T>
std::u16string RowNumber(T v)
{
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

std::u16string RowFixed2(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

ov::grid::AccountRow MakeAccountRow(std::vector<std::u16string> fields, const std::u16string& name,
                                    const ov::CPKT& quote)
{
    ov::grid::AccountRow row;
    row.fields = std::move(fields);
    row.stockName = name;
    row.quote = quote;
    return row;
}

}  // namespace

ov::grid::AccountRow HoldingRow(const CJanData& h)
{
    return MakeAccountRow({h.code,
                           RowNumber(h.loanDate),
                           RowNumber(h.expiryDate),
                           RowNumber(h.purchaseAmount),
                           RowNumber(h.avgPrice),
                           RowNumber(h.qty),
                           RowNumber(h.sellableQty),
                           RowNumber(h.holdType),
                           RowFixed2(h.targetPct),
                           RowFixed2(h.stopPct),
                           RowFixed2(h.holdPct),
                           RowNumber(h.targetPrice),
                           RowNumber(h.stopPrice),
                           RowNumber(h.holdPrice),
                           RowNumber(h.splitCount),
                           RowNumber(h.splitSeconds),
                           RowNumber(h.strategyNo),
                           RowNumber(h.priceSeed),
                           h.creditCode,
                           RowNumber(h.strategyDate),
                           RowNumber(h.strategyQty),
                           RowNumber(h.firstSellPct),
                           RowNumber(h.holdLineOnly)},
                          h.name, h.quote);
}

ov::grid::AccountRow OrderRow(const CCheData& o)
{
    return MakeAccountRow({o.code, RowNumber(o.orderNo), o.side, RowNumber(o.orderQty), RowNumber(o.orderPrice),
                           RowNumber(o.filledQty), RowNumber(o.fillPrice), RowNumber(o.openQty), RowNumber(o.field8),
                           RowNumber(o.field9), o.media, o.field11, RowNumber(o.priceSeed), o.field13,
                           RowNumber(o.loanDate), o.field15},
                          o.name, o.quote);
}

ov::grid::AccountRow StrategyRow(const CMMData& m)
{
    return MakeAccountRow({m.code,
                           RowNumber(m.field1),
                           RowNumber(m.strategyNo),
                           m.name,
                           m.field4,
                           RowNumber(m.remainingQty),
                           RowNumber(m.availableQty),
                           RowNumber(m.field7),
                           m.creditCode,
                           RowNumber(m.loanDate),
                           RowNumber(m.priceSeed),
                           m.execNote,
                           RowNumber(m.startDate),
                           RowNumber(m.endDate),
                           RowNumber(m.targetQty),
                           RowNumber(m.buyLow),
                           RowNumber(m.buyHigh),
                           RowNumber(m.splitBuyCount),
                           RowNumber(m.splitBuySeconds),
                           RowFixed2(m.targetPct),
                           RowFixed2(m.stopPct),
                           RowNumber(m.holdType),
                           RowFixed2(m.holdValue),
                           RowNumber(m.firstSellPct),
                           RowNumber(m.splitSellCount),
                           RowNumber(m.splitSellSeconds),
                           m.field26,
                           RowNumber(m.orderNo),
                           RowNumber(m.field28),
                           RowNumber(m.field29),
                           RowNumber(m.side),
                           m.field31,
                           RowNumber(m.field32),
                           RowNumber(m.buyPrice),
                           RowNumber(m.execQty),
                           RowNumber(m.execPrice),
                           RowNumber(m.execTime),
                           m.confirmText,
                           m.field38,
                           RowNumber(m.logStrategyNo)},
                          m.stockName.empty() ? m.name : m.stockName, m.quote);
}

std::vector<ov::grid::AccountRow> ListRows(const CEngineLink& link, int kind)
{
    std::vector<ov::grid::AccountRow> rows;
    switch (kind) {
    case ov::lists::kBalance:
    case 114:
        for (const auto& [key, h] : link.Balances())
            rows.push_back(HoldingRow(h));
        break;
    case ov::lists::kAutoTrading:
        for (const auto& [key, m] : link.AutoStrategies())
            rows.push_back(StrategyRow(m));
        break;
    case ov::lists::kExecuted:
        for (const CCheData& o : link.Fills())
            rows.push_back(OrderRow(o));
        break;
    case ov::lists::kOpenOrders:
        for (const CCheData& o : link.OpenOrders())
            rows.push_back(OrderRow(o));
        break;
    case ov::lists::kCloseTrading:
        for (const CMMData& m : link.CloseStrategies())
            rows.push_back(StrategyRow(m));
        break;
    case ov::lists::kOrderLog:
        for (const CMMData& m : link.TradeLog())
            rows.push_back(StrategyRow(m));
        break;
    default:
        break;
    }
    return rows;
}

std::optional<ov::grid::AccountRow> ListRow(const CEngineLink& link, int kind, std::u16string_view key)
{
    switch (kind) {
    case ov::lists::kBalance:
    case 114:
        if (const auto h = link.FindBalance(key))
            return HoldingRow(*h);
        break;
    case ov::lists::kAutoTrading:
        if (const auto m = link.FindAutoStrategy(key))
            return StrategyRow(*m);
        break;
    case ov::lists::kCloseTrading:
        if (const auto m = link.FindJonga(key))
            return StrategyRow(*m);
        break;
    default:
        break;
    }
    return std::nullopt;
}

}  // namespace ovui
