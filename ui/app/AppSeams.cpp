#include "ui/app/AppSeams.h"

#include <string>

#include "ui/app/AppCharts.h"
#include "ui/app/COV2App.h"
#include "ui/app/NewsWindows.h"
#include "ui/app/PaneFrame.h"
#include "ui/app/SearchRunners.h"
#include "ui/app/SettingsRunners.h"
#include "ui/app/StrategyRunners.h"
#include "ui/app/WatchListRunner.h"
#include "ui/core/slots/WindowSeams.h"

namespace ovui {
namespace {

// A popup not built yet: nothing is confirmed; the trace says which one was asked for.
WindowSeams::Runner NotBuilt(COV2App& app, PopupKind kind)
{
    // The program is captured by reference and has to outlive the table entry; the kind is
    // captured by value because the loop variable it came from is gone by then. The caller's
    // packet is left unchanged.
    return [&app, kind](ov::Packet&, QWidget*) {
        app.Trace(std::string(WindowSeams::ClassName(kind)) + " is not built: answered 0");
        return 0;
    };
}

WindowSeams::Factory Named(const char16_t* name, ChildKind kind)
{
    // Only the pointer to the name is captured, so the name has to be a string literal or live as
    // long as the factory.
    return [name, kind](QWidget* parent) {
        return std::make_unique<PaneFrame>(QString::fromStdU16String(name), WindowSeams::ClassName(kind), parent);
    };
}

}  // namespace

void InstallWindowSeams(COV2App& app)
{
    WindowSeams& seams = app.Seams();
    for (PopupKind kind : {PopupKind::Strategy, PopupKind::AutoTrade, PopupKind::ClosingTrade, PopupKind::PricePicker,
                           PopupKind::StockSearch, PopupKind::WatchListEditor, PopupKind::Settings})
        seams.SetRunner(kind, NotBuilt(app, kind));
    seams.SetFactory(ChildKind::BalanceStockChart, Named(u"종목차트", ChildKind::BalanceStockChart));
    seams.SetFactory(ChildKind::BalanceOChart, Named(u"O차트", ChildKind::BalanceOChart));
    seams.SetFactory(ChildKind::BalancePxrChart, Named(u"PXR차트", ChildKind::BalancePxrChart));
    seams.SetFactory(ChildKind::BookMiniChart, Named(u"미니차트", ChildKind::BookMiniChart));
    InstallChartWindows(app);
    InstallStrategyRunners(app);
    InstallSearchRunners(app);
    InstallNewsWindows(app);
    InstallWatchListRunner(app);
    InstallSettingsRunners(app);
}

}  // namespace ovui
