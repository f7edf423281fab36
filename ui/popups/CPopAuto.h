#pragma once
// The automatic-trading popup "자동매매설정": registers, changes or deletes the automatic buying
// of one stock (quantity, buy range, split buying, the sell side and credit) on the caller's
// packet (GBN 1006, IDX 6); the caller sends it to the engine on result 1. GUI thread only.
#include "ui/popups/AutoTradeForm.h"
#include "ui/popups/StrategyPopup.h"

namespace ov {
class COVCheckbox;
}

namespace ovui {

class CPopAuto : public StrategyPopup {
public:
    explicit CPopAuto(StrategyContext ctx);

    AutoTradeForm& Auto() const { return static_cast<AutoTradeForm&>(*form_); }
    ov::COVCheckbox* CreditBox() const { return credit_; }

protected:
    std::unique_ptr<StrategyForm> MakeForm(ov::Packet& p) override;
    bool LoadForm() override { return Auto().Load(); }
    const Layout& Shape() const override;
    bool OnCommand(int id) override;
    void PushExtra() override;
    void PaintValues(QPainter& p, const QRect& grid) override;

private:
    ov::COVCheckbox* credit_;
};

}  // namespace ovui
