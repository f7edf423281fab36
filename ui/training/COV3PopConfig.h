#pragma once
// The practice mode's game-money popup: one row "QLM 설정액" with a number edit in 10,000 won
// ("만원"), "취소" and "확인". Run with DoModalPacket on the kind-1007 IDX 1 packet; "확인" writes
// GAMEMONEY (the entry x 10,000; an empty entry gives 0) and ends with 1. The edit starts empty.
// GUI thread only.
#include "common/ui/CBasePopWnd.h"

namespace ov {
class COVEdit;
class CRoundButton;
}  // namespace ov

namespace ovui::training {

class COV3PopConfig : public ov::CBasePopWnd {
public:
    static constexpr int kEditId = 101, kCancelId = 117, kOkId = 119;

    COV3PopConfig();

    ov::COVEdit* Edit() const { return edit_; }
    ov::CRoundButton* Button(int id) const { return id == kOkId ? ok_ : cancel_; }
    // What the buttons do, for tests that drive the popup as a user would.
    void Command(int id);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    ov::COVEdit* edit_;
    ov::CRoundButton* cancel_;
    ov::CRoundButton* ok_;
};

}  // namespace ovui::training
