#pragma once
// The program as the order-entry container and its panels see it, for their tests: a stock
// master, a recent list, the relay and engine sends and the message boxes recorded, and the
// figures a test sets. The message box runs a nested event loop before it answers, as the real
// box does; the stock search is cancelled.
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/trading/OrderEntryHosts.h"
#include "ui/trading/tests/trading_test_helpers.h"

namespace ovui::trading_test {

class ProgramDouble : public OrderStocksHost,
                      public OrderRelayHost,
                      public OrderAccountHost,
                      public OrderScreenHost,
                      public OrderPopupsHost {
public:
    // The roles the container hands its panels, all answered here.
    OrderPanelHosts Hosts() { return {*this, *this, *this, *this}; }

    std::map<std::u16string, std::shared_ptr<const ov::Packet>> master;
    std::vector<std::shared_ptr<const ov::Packet>> recent;
    std::vector<ov::Packet> relay, engine;
    std::vector<std::u16string> messages;
    ov::Packet settings{ov::kind::kPlain};
    OrderEntryQuote quote;
    OrderEntryAmounts amounts;
    bool held = false;
    std::map<int, int> marketStatus;
    std::optional<CMMData> autoTrade, closeTrade;
    std::vector<ovp::Hwnd> dropdownOwners;
    std::map<std::u16string, CJanData> balances;  // the engine link's, by key
    std::vector<ov::grid::AccountRow> openOrders;
    ovp::Hwnd mainView;

    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) override
    {
        const auto it = master.find(std::u16string(code));
        return it == master.end() ? nullptr : it->second;
    }
    std::vector<std::shared_ptr<const ov::Packet>> Recent() override { return recent; }
    std::vector<std::shared_ptr<const ov::Packet>> StocksByName() override
    {
        std::vector<std::shared_ptr<const ov::Packet>> byName;
        for (const auto& [code, p] : master)
            byName.push_back(p);
        std::sort(byName.begin(), byName.end(),
                  [](const auto& a, const auto& b) { return a->GetTag("HNAME") < b->GetTag("HNAME"); });
        return byName;
    }
    bool MarketHasStatus(int market) override { return marketStatus.count(market) > 0; }
    void AddRecent(const ov::Packet& stock) override { recent.push_back(std::make_shared<ov::Packet>(stock)); }
    bool HasRelay() override { return true; }
    int SendRelay(const ov::Packet& p) override { return Keep(relay, p); }
    int SendEngine(const ov::Packet& p) override { return Keep(engine, p); }
    OrderEntryAmounts Amounts() override { return amounts; }
    bool Holds(std::u16string_view, bool) override { return held; }
    std::optional<CMMData> AutoTrade(std::u16string_view) override { return autoTrade; }
    std::optional<CMMData> CloseTrade(std::u16string_view) override { return closeTrade; }
    OrderEntryQuote Quote() override { return quote; }
    std::map<std::u16string, CJanData> Balances() override { return balances; }
    std::vector<ov::grid::AccountRow> OpenOrders() override { return openOrders; }
    ov::Packet Settings() override { return settings; }
    int Message(ov::Packet& p, QWidget*) override
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        messages.push_back(p.GetTag("MSG"));
        return 1;
    }
    int StockSearch(ov::Packet&, QWidget*) override { return 0; }
    ovp::Hwnd MainView() override { return mainView; }
    ovp::Hwnd MainFrame() override { return {}; }
    void AddDropdownOwner(ovp::Hwnd owner) override { dropdownOwners.push_back(owner); }
    QFont Gulim9() override { return QFont(QStringLiteral("굴림"), 9); }
    bool Running() override { return true; }
};

}  // namespace ovui::trading_test
