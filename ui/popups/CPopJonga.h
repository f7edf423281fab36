#pragma once
// The close-price trading popup "종가매매설정": registers, changes or deletes the buying of one
// stock at the close on each day of a period, with the sell side of automatic trading, on the
// caller's packet (GBN 1006, IDX 7); the caller sends it to the engine on result 1. GUI thread.
#include "ui/popups/ClosingTradeForm.h"
#include "ui/popups/StrategyPopup.h"

namespace ovui {

class CPopJonga : public StrategyPopup {
public:
    explicit CPopJonga(StrategyContext ctx);

    ClosingTradeForm& Closing() const { return static_cast<ClosingTradeForm&>(*form_); }
    QDateTimeEdit* StartPicker() const { return start_; }
    QDateTimeEdit* EndPicker() const { return end_; }

protected:
    std::unique_ptr<StrategyForm> MakeForm(ov::Packet& p) override;
    bool LoadForm() override
    {
        Closing().Load();
        return true;
    }
    const Layout& Shape() const override;
    bool OnCommand(int id) override;
    void PullExtra() override;
    void PushExtra() override;
    void PaintValues(QPainter& p, const QRect& grid) override;

private:
    QDateTimeEdit* start_;
    QDateTimeEdit* end_;
};

}  // namespace ovui
