#pragma once
// The watch-list editor "관심종목설정": every listed stock on the left (market, name, initial
// letters), the user's groups and the chosen group's stocks on the right. "등록" / "삭제" put the
// chosen stock in the group or take stocks out; groups are added, renamed, deleted and moved.
// "적용" sends every group to the relay server at once and stays open; "확인" leaves the DATA text
// in the caller's packet (the caller sends it) and ends with 1; "취소", the caption's exit and
// ESC end with 2. Run modally on the caller's packet (WW 536, HH 480). GUI thread only.
#include <functional>
#include <memory>
#include <vector>

#include <QFont>

#include "common/ui/CBasePopWnd.h"
#include "ui/popups/StockUniverse.h"
#include "ui/popups/WatchGroups.h"

class QTableWidget;
class QPushButton;

namespace ov {
class COVEdit;
class CRoundButton;
}  // namespace ov

namespace ovui {

struct WatchEditorHost {
    std::function<std::vector<StockUniverse::StockPtr>()> stocks;                  // name-sorted
    std::function<StockUniverse::StockPtr(const std::u16string& code)> findStock;  // the master
    std::vector<ov::Packet> groups;                                                // the hub's
    std::function<void(const ov::Packet&)> sendRelay;                              // "적용"
    // The name dialog on {TIT, PV}: 1 with the name in V. Null: the common name dialog.
    std::function<int(ov::Packet&, QWidget* parent)> askName;
    // A refused name's word to the user, after which the name is asked again. Null: a message
    // popup.
    std::function<void(const std::u16string& word, QWidget* parent)> tell;
};

class CPopMYS : public ov::CBasePopWnd {
public:
    enum : int {
        kAll = 3500,
        kKospi = 3501,
        kKosdaq = 3502,
        kName = 3503,
        kUniverse = 3504,
        kUp = 3600,
        kDown = 3601,
        kAddGroup = 3602,
        kDeleteGroup = 3603,
        kRenameGroup = 3604,
        kOK = 3605,
        kCancel = 3606,
        kApply = 3607,
        kGroupList = 3608,
        kGroupStocks = 3609,
        kRegister = 3610,
        kRemove = 3611,
        kFirstLetter = 3511,
        kLastLetter = 3526,
    };

    explicit CPopMYS(WatchEditorHost link);

    void ApplyPacket(const ov::Packet& p) override;

    StockUniverse& Universe() { return universe_; }
    const WatchGroups& Groups() const { return groups_; }
    QTableWidget* UniverseList() const { return universeList_; }
    QTableWidget* GroupList() const { return groupList_; }
    QTableWidget* StockList() const { return stockList_; }
    ov::COVEdit* NameEdit() const { return name_; }
    int SelectedGroup() const;

    // What the controls do, as a click gives them.
    void Command(int id);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void FillUniverse();
    void ShowUniverseSelection();
    void FillGroups(int select);
    void FillGroupStocks();
    void Register();
    void Remove();
    // The name dialog; empty when cancelled.
    std::u16string AskName(const char16_t* title, const std::u16string& preset);
    bool OnKey(QObject* watched, QEvent* event);

    WatchEditorHost link_;
    StockUniverse universe_;
    WatchGroups groups_;
    QFont font_;
    ov::COVEdit* name_ = nullptr;
    QTableWidget* universeList_ = nullptr;
    QTableWidget* groupList_ = nullptr;
    QTableWidget* stockList_ = nullptr;
    std::vector<ov::CRoundButton*> radios_;
    bool showing_ = false;
};

}  // namespace ovui
