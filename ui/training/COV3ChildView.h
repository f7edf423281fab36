#pragma once
// The practice window's view: the account band (six labelled cells and the buttons "종목추가",
// "환경설정", "도움말") over the list of registered stocks and a second list below it. The rows
// are copies of the engine link's registrations, rebuilt on the GUI thread whenever the frame
// passes on a registration list (kind 1007 IDX 4), so no row points into a list the link's
// worker replaces. A click on a row's "@STG" cell (UM_EDIT_QLM_STOCK) opens the registration
// popup for the row's stock code; "종목추가" registers the main view's stock (after the game money
// is set), "환경설정" sets the game money and "도움말" opens the practice mode's help page. What
// the popups confirm goes over the engine link.
// GUI thread only.
#include <memory>
#include <string_view>

#include "platform/window/WidgetWindow.h"
#include "ui/training/PracticeHost.h"

namespace ov {
class CRoundButton;
}  // namespace ov
namespace ov::grid {
class COVListCtrl;
}  // namespace ov::grid

namespace ovui::training {

class COV3ChildView : public ovp::WidgetWindow {
public:
    static constexpr int kListId = 101, kSecondListId = 102;
    static constexpr int kAddId = 103, kSettingsId = 104, kHelpId = 105;
    static constexpr int kBandHeight = 48;

    COV3ChildView(PracticeHost& link, QWidget* parent);
    ~COV3ChildView() override;

    // Rebuilds the rows from the link's registrations (copies).
    void Refresh();
    // The registration popup for a stock; nothing when the stock is not in the stock master.
    void EditStock(std::u16string_view code);
    // The game-money popup.
    void EditGameMoney();
    // "종목추가": the main view's stock, once there is game money.
    void AddCurrentStock();
    void OnCommand(int id);

    ov::grid::COVListCtrl& List() const { return *list_; }
    ov::grid::COVListCtrl& SecondList() const { return *second_; }
    ov::CRoundButton* Button(int id) const;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    int Message(std::u16string_view text, std::u16string_view title, int mode);

    PracticeHost& link_;
    ov::grid::COVListCtrl* list_;  // children: deleted with the view
    ov::grid::COVListCtrl* second_;
    ov::CRoundButton* buttons_[3];
};

}  // namespace ovui::training
