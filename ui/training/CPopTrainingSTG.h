#pragma once
// The training's strategy popup "배수 매매 전략설정": the multiple and the number of buys, a target
// per buy (only the first LIMIT shown), the stop line, the repeat option, the split-sell interval
// and count and the deposit, edited on the training window's strategy packet. OK writes the packet
// only when every check passes; a refusal is shown through the message function and the popup
// stays open. GUI thread only.
#include <array>
#include <functional>
#include <string_view>

#include "common/ui/CBasePopWnd.h"
#include "ui/training/TrainingStrategyForm.h"

namespace ov {
class COVCheckbox;
class COVComboBox;
class COVEdit;
class CRoundButton;
}  // namespace ov

namespace ovui::training {

class CPopTrainingSTG : public ov::CBasePopWnd {
public:
    static constexpr int kMulti = 1102, kLimit = 1103, kCut = 1105, kCount = 1106, kInterval = 1107, kOk = 1108,
                         kCancel = 1109, kSeed = 1110, kRepeat = 1111, kFirstTarget = 1201;
    // Shows a refusal (message, title) modally over the popup.
    using MessageFn = std::function<void(QWidget* parent, std::u16string_view message, std::u16string_view title)>;

    explicit CPopTrainingSTG(MessageFn message);

    // Loads the controls from the packet and runs modally: 1 after an accepted OK, 2 after cancel.
    int DoModalPacket(ov::Packet& p, QWidget* parent, bool keepParentEnabled) override;

    ov::COVEdit* Target(int k) const { return targets_[std::size_t(k - 1)]; }
    ov::COVEdit* Edit(int id) const;
    ov::COVComboBox* Multi() const { return multi_; }
    ov::COVComboBox* Limit() const { return limit_; }
    ov::COVCheckbox* Repeat() const { return repeat_; }
    ov::CRoundButton* Button(int id) const { return id == kOk ? ok_ : cancel_; }
    std::int64_t FirstBuyAmount() const { return firstBuy_; }
    // What the controls do, for tests that drive the popup as a user would.
    void Command(int id);
    void SelectionChanged(int comboId);

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;

private:
    TrainingStrategyForm Pull() const;
    void ShowTargets();
    void UpdateFirstBuyAmount();
    void OnOK();

    MessageFn message_;
    std::array<ov::COVEdit*, kMaxBuys> targets_{};
    ov::COVComboBox* multi_ = nullptr;
    ov::COVComboBox* limit_ = nullptr;
    ov::COVEdit* cut_ = nullptr;
    ov::COVEdit* interval_ = nullptr;
    ov::COVEdit* count_ = nullptr;
    ov::COVEdit* seed_ = nullptr;
    ov::COVCheckbox* repeat_ = nullptr;
    ov::CRoundButton* ok_ = nullptr;
    ov::CRoundButton* cancel_ = nullptr;
    std::int64_t firstBuy_ = 0;
};

}  // namespace ovui::training
