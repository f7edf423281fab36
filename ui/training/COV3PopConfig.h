#pragma once
// The practice mode's game-money popup: one row "QLM 설정액" with a number edit in 10,000 won
// ("만원"), "취소" and "확인". Run with DoModalPacket on the kind-1007 IDX 1 packet; "확인" writes
// GAMEMONEY (the entry x 10,000; an empty entry gives 0) and ends with 1; an entry too large to
// count in won is refused with a message and the popup stays open. The edit starts empty.
// GUI thread only.
#include <functional>
#include <string_view>

#include "common/ui/CBasePopWnd.h"

namespace ov {
class COVEdit;
class CRoundButton;
}  // namespace ov

namespace ovui::training {

class COV3PopConfig : public ov::CBasePopWnd {
public:
    static constexpr int kEditId = 101, kCancelId = 117, kOkId = 119;

    // A modal message over the popup (mode 1 "확인" only).
    using MessageFn =
        std::function<int(QWidget* parent, std::u16string_view text, std::u16string_view title, int mode)>;

    explicit COV3PopConfig(MessageFn message = {});

    ov::COVEdit* Edit() const { return edit_; }
    ov::CRoundButton* Button(int id) const { return id == kOkId ? ok_ : cancel_; }
    // What the buttons do, for tests that drive the popup as a user would.
    void Command(int id);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    MessageFn message_;
    ov::COVEdit* edit_;
    ov::CRoundButton* cancel_;
    ov::CRoundButton* ok_;
};

}  // namespace ovui::training
