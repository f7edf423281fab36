#pragma once
// The practice mode's registration popup for one stock: the trade type ("QLM에 맞김", "알람매매",
// "종가매매"), the alarm price of an alarm trade and "자동삭제", with "취소", "등록삭제" and "확인".
// Run with DoModalPacket on the kind-1007 IDX 2 packet of the stock: opening looks the stock up
// in the registrations it was given (copies) and, when it is registered, shows its choices and
// offers "등록삭제"; "확인" writes the choices (PracticeForm) and ends with 1, or shows why not and
// stays open; "등록삭제", once confirmed, writes PROC 3 and ends with 1. GUI thread only.
#include <functional>
#include <string_view>
#include <vector>

#include "common/ui/CBasePopWnd.h"
#include "ui/core/records/CMultiMM.h"

namespace ov {
class COVCheckbox;
class COVComboBox;
class COVEdit;
class CRoundButton;
}  // namespace ov

namespace ovui::training {

class COV3PopSTG : public ov::CBasePopWnd {
public:
    static constexpr int kTypeId = 101, kPriceId = 102, kAutoRemoveId = 103, kCancelId = 117, kDeleteId = 118,
                         kOkId = 119;
    // A modal message over the popup (mode 1 "확인" only, else with "취소"); 1 when confirmed.
    using MessageFn =
        std::function<int(QWidget* parent, std::u16string_view text, std::u16string_view title, int mode)>;

    COV3PopSTG(std::vector<CMultiMM> registrations, MessageFn message);

    int DoModalPacket(ov::Packet& p, QWidget* parent, bool keepParentEnabled) override;

    ov::COVComboBox* TradeType() const { return type_; }
    ov::COVEdit* AlarmPrice() const { return price_; }
    ov::COVCheckbox* AutoRemove() const { return autoRemove_; }
    ov::CRoundButton* Button(int id) const;
    // What the controls do, for tests that drive the popup as a user would.
    void Command(int id);
    void SelectType(int type);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;

private:
    void OnOK();
    void OnDelete();

    std::vector<CMultiMM> registrations_;
    MessageFn message_;
    ov::COVComboBox* type_;
    ov::COVEdit* price_;
    ov::COVCheckbox* autoRemove_;
    ov::CRoundButton* cancel_;
    ov::CRoundButton* delete_;
    ov::CRoundButton* ok_;
};

}  // namespace ovui::training
