#pragma once
// The popups and child windows that a window library cannot reach itself. A library never links
// one above it (charts < trading < popups < training < app), so the program installs at start-up
// a runner for each popup and a factory for each child window that another library builds, and
// hands this table to the windows that need them. Until a window is built, its runner answers 0
// (nothing confirmed) and its factory makes a named empty frame.
//
// GUI thread only: install before the windows that call them exist; a runner runs a modal loop.
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "common/packet/Packet.h"
#include "platform/window/WidgetWindow.h"

class QWidget;

namespace ovui {

enum class PopupKind {
    Strategy,         // CPopSTG: a holding's sell strategy (1006 IDX 5)
    AutoTrade,        // CPopAuto: a stock's automatic trading (1006 IDX 6)
    ClosingTrade,     // CPopJonga: a stock's close-price trading (1006 IDX 7)
    PricePicker,      // CPopPrc: a price between the limits (VV)
    StockSearch,      // CPopSch: a stock by name or code (SHCODE)
    WatchListEditor,  // CPopMYS: the watch-list groups (DATA)
    Settings,         // CPopConfig: the settings packet itself
    Count
};

enum class ChildKind {
    BalanceStockChart,  // the balance pane's stock chart, CHART_ID 5
    BalanceOChart,      // its O chart, CHART_ID 6
    BalancePxrChart,    // its PXR page (list kind 108)
    BalanceNews,        // its news panel (list kind 115)
    BookMiniChart,      // the order book's intraday chart
    Count
};

class WindowSeams {
public:
    // Runs the popup modally over `parent` on `packet`, where it writes its results; 1 is OK.
    using Runner = std::function<int(ov::Packet& packet, QWidget* parent)>;
    // A new child window of `parent`.
    using Factory = std::function<std::unique_ptr<ovp::WidgetWindow>(QWidget* parent)>;

    void SetRunner(PopupKind kind, Runner runner);
    void SetFactory(ChildKind kind, Factory factory);
    // The popup's answer; 0 without a runner (the packet untouched).
    int Run(PopupKind kind, ov::Packet& packet, QWidget* parent) const;
    // Never null: without a factory, an empty window of the child's class.
    std::unique_ptr<ovp::WidgetWindow> Make(ChildKind kind, QWidget* parent) const;

    // The system's class of each, what a stand-in is named after.
    static std::string_view ClassName(PopupKind kind);
    static std::string_view ClassName(ChildKind kind);

private:
    std::array<Runner, static_cast<std::size_t>(PopupKind::Count)> runners_;
    std::array<Factory, static_cast<std::size_t>(ChildKind::Count)> factories_;
};

}  // namespace ovui
