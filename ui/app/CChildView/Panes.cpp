// The panes of the trading screen that have their own windows: the index, the category menu, the
// stock list, the material and memo pane and the recent-stock strip. Each reads the hub and sends
// to the relay server through the main frame.
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/panes/CJisuWnd.h"
#include "ui/panes/COVMenuWnd.h"
#include "ui/panes/COVWnd.h"
#include "ui/panes/CSchBtnsWnd.h"
#include "ui/panes/CSocWnd.h"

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
    auto memo = std::make_unique<CSocWnd>(link);
    memo->rowChanged = [listPane](const std::u16string& code) { listPane->RedrawRow(code); };
    auto strip = std::make_unique<CSchBtnsWnd>(link, handle());
    InstallPane(Pane::Index, std::make_unique<CJisuWnd>(app.Hub()));
    InstallPane(Pane::CategoryMenu, std::make_unique<COVMenuWnd>(link, [listPane] { return listPane->Filter(); }));
    InstallPane(Pane::StockList, std::move(list));
    InstallPane(Pane::Material, std::move(memo));
    InstallPane(Pane::StockButtons, std::move(strip));
}

}  // namespace ovui
