#pragma once
// The program's side of the practice window: its requests go over the engine link, it reads the
// link's registrations and game money (copies), the hub's stock master and the main view's
// current stock, tells the main view when it closes, opens the help page through the main view
// and shows the program's message popup. It holds the view's handle only, so a frame that
// outlives the view finds no view to tell. GUI thread.
#include "platform/window/Hwnd.h"
#include "ui/core/hub/DataHubGrids.h"
#include "ui/training/PracticeHost.h"

namespace ovui {

class COV2App;

class AppPracticeHost final : public training::PracticeHost {
public:
    AppPracticeHost(COV2App& app, ovp::Hwnd view);
    void SendToEngine(const ov::Packet& packet) override;
    void RequestList() override;
    ovp::Hwnd MainView() const override { return view_; }
    std::vector<CMultiMM> Registrations() const override;
    std::int64_t GameMoney() const override;
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view code) const override;
    std::u16string CurrentCode() const override;
    ov::grid::GridHub& GridHub() override { return grids_; }
    std::filesystem::path UserLayoutFolder() const override;
    std::filesystem::path ProgramFolder() const override;
    void OpenHelp() override;
    int Message(QWidget* parent, std::u16string_view text, std::u16string_view title, int mode) override;

private:
    COV2App& app_;
    const ovp::Hwnd view_;
    DataHubGrids grids_;
};

}  // namespace ovui
