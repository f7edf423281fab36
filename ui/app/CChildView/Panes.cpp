// The panes of the trading screen that have their own windows: the index, the category menu, the
// stock list, the material and memo pane and the recent-stock strip. Each reads the hub and sends
// to the relay server through the main frame. The view feeds them the current stock: the alarm
// bar after every snapshot, the memo pane with the stock's material, the strip after the recent
// list changed.
#include "common/ui/grid/GridActions.h"
#include "platform/files/IniFile.h"
#include "platform/text/Codepage.h"
#include "ui/app/AppCharts.h"
#include "ui/app/BalanceInstall.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/app/OrderEntryInstall.h"
#include "ui/app/PaneSlots.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/panes/CAlarmTopReg.h"
#include "ui/panes/CJisuWnd.h"
#include "ui/panes/COVMenuWnd.h"
#include "ui/panes/COVWnd.h"
#include "ui/panes/CSchBtnsWnd.h"
#include "ui/panes/CSocWnd.h"
#include "ui/trading/CHogaWnd.h"
#include "ui/trading/CJANWnd.h"
#include "ui/trading/COrderWnd.h"

namespace ovui {

void CChildView::InstallPanes()
{
    COV2App& app = app_;
    PaneLink link{app.Hub(), [&app](const ov::Packet& p) {
                      CMainFrame* frame = app.MainFrame();
                      return frame && frame->SendToRelay(p) ? 0 : -1;
                  }};
    auto list = std::make_unique<COVWnd>(link, app.ProgramFolder());
    COVWnd* listPane = list.get();
    listPane->mainView = handle();
    // "+" opens the watch-list editor; its OK's groups go to the relay server from the pane.
    listPane->watchListEditor = [&app, this](ov::Packet& params) {
        return app.Seams().Run(PopupKind::WatchListEditor, params, this);
    };
    CAlarmTopReg* alarmBar = listPane->AlarmBar();
    alarmBar->helpUrl = ovp::Utf8ToUtf16(ovp::IniFile::GetString(
        app.ProgramFolder() / "ovtrader.ini", "web", "AlarmHelpUrl", ovp::Utf16ToUtf8(CAlarmTopReg::kDefaultHelpUrl)));
    alarmBar->log = [&app](int level, const std::u16string& text) { app.Log(level, text); };
    alarmBar_ = alarmBar->handle();
    auto memo = std::make_unique<CSocWnd>(link);
    // A saved memo shows in its row of the grid.
    memo->stockList = listPane->handle();
    // The book hands a clicked price to the order entry and its menu's commands to the view.
    auto book = std::make_unique<CHogaWnd>(app.Hub(), &app.Seams());
    book->mainView = handle();
    // The base price a snapshot implies goes into the hub's master, for the pickers and the order
    // checks, before the view goes on with the snapshot.
    book->Model().masterChanged = [&app](const std::u16string& code, const CDataHub::PacketPtr& held,
                                         const CDataHub::PacketPtr& entry) { app.Hub().ReplaceStock(code, held, entry); };
    book->setPrice = [this](int price) {
        app_.Trace("order book price " + std::to_string(price) + " to the order entry");
        if (OrderEntrySlot* entry = OrderEntry())
            entry->SetPrice(price);
    };
    InstallPane(Pane::OrderBook, std::move(book));
    InstallPane(Pane::OrderEntry, MakeOrderEntry(app, *this, link));
    InstallPane(Pane::Chart, MakeChartPane(app, handle()));
    InstallPane(Pane::Balance, MakeBalancePane(app, *this, link));
    InstallPane(Pane::Index, std::make_unique<CJisuWnd>(app.Hub()));
    InstallPane(Pane::CategoryMenu, std::make_unique<COVMenuWnd>(link, [listPane] { return listPane->Filter(); }));
    InstallPane(Pane::StockList, std::move(list));
    InstallPane(Pane::Material, std::move(memo));
    InstallPane(Pane::StockButtons, std::make_unique<CSchBtnsWnd>(link, handle()));
    if (app.installPaneDoubles)
        app.installPaneDoubles(*this);
}

void CChildView::SelectAlarmStock(const std::u16string& code)
{
    // The bar keeps a copy of the stock's master entry; a code the master does not know makes it
    // forget its stock.
    ovp::Post<ov::grid::UmSelectStock>(
        alarmBar_, 0,
        std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{app_.Hub().FindStock(code), nullptr, 0}));
}

void CChildView::ShowMaterial(const ov::Packet& material)
{
    auto* pane = dynamic_cast<CSocWnd*>(PaneWidget(Pane::Material));
    if (!pane)
        return;
    const std::u16string code = material.GetTag("SHCODE");
    const std::u16string text = material.GetTag("DATA");
    const auto memos = app_.Hub().Memos();
    const auto memo = memos.find(code);
    pane->SetMaterial(text, code);
    pane->SetMemo(memo == memos.end() ? std::u16string() : memo->second);
    pane->SelectPage(text.empty() ? 2 : 1);
}

void CChildView::RebuildStockButtons()
{
    if (auto* strip = dynamic_cast<CSchBtnsWnd*>(PaneWidget(Pane::StockButtons)))
        strip->Rebuild();
}

void CChildView::SelectCategory(int category)
{
    if (auto* menu = dynamic_cast<COVMenuWnd*>(PaneWidget(Pane::CategoryMenu)))
        menu->RequestCategory(category);
}

void CChildView::RequestCategory()
{
    if (auto* list = dynamic_cast<COVWnd*>(PaneWidget(Pane::StockList))) {
        list->FillGroupCombo();
        list->RequestCategory();
    }
}

void CChildView::ScrollCategoryMenu(bool left)
{
    if (auto* menu = dynamic_cast<COVMenuWnd*>(PaneWidget(Pane::CategoryMenu))) {
        if (left)
            menu->ScrollLeft();
        else
            menu->ScrollRight();
    }
}

}  // namespace ovui
