/*
 * Serves the practice window by passing its calls on to the engine link, the data hub, the main
 * view and shared helpers. Answers are fetched at the time of the call; only the view's handle and
 * the grid hub are fixed in the constructor.
 */
#include "ui/app/AppPracticeHost.h"

#include "common/ui/grid/GridModel.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/PaneData.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/popups/UiHelpers.h"

namespace ovui {

AppPracticeHost::AppPracticeHost(COV2App& app, ovp::Hwnd view) : app_(app), view_(view), grids_(app.HubData()) {}

void AppPracticeHost::SendToEngine(const ov::Packet& packet)
{
    app_.Link().SendPacket(packet);
}

void AppPracticeHost::RequestList()
{
    app_.Link().SendQlmCodes();
}

std::vector<CMultiMM> AppPracticeHost::Registrations() const
{
    return app_.Link().QlmRecords();
}

std::int64_t AppPracticeHost::GameMoney() const
{
    return app_.Link().GetTotals().gameMoney;
}

std::shared_ptr<const ov::Packet> AppPracticeHost::FindStock(std::u16string_view code) const
{
    return app_.HubData().FindStock(code);
}

std::u16string AppPracticeHost::CurrentCode() const
{
    // The main frame can be absent. The code is then empty, so a caller has to read an empty
    // string as no current stock.
    CMainFrame* frame = app_.MainFrame();
    return frame ? frame->View().CurrentCode() : std::u16string();
}

std::filesystem::path AppPracticeHost::UserLayoutFolder() const
{
    return ov::grid::UserLayoutFolder();
}

std::filesystem::path AppPracticeHost::ProgramFolder() const
{
    return app_.ProgramFolder();
}

void AppPracticeHost::OpenHelp()
{
    // Without a main frame there is no view to open the page, and the call does nothing.
    if (CMainFrame* frame = app_.MainFrame())
        frame->View().OpenWebPage(CChildView::kPracticeHelp);
}

int AppPracticeHost::Message(QWidget* parent, std::u16string_view text, std::u16string_view title, int mode)
{
    return ShowMessagePopup(parent, text, title, mode);
}

}  // namespace ovui
