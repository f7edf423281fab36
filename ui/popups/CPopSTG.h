#pragma once
// A holding's sell-strategy popup "매매전략설정": target and stop as prices and percentages, the
// hold line, the first sell weight and split selling, or only the hold line while the engine acts
// on it; on the caller's packet (GBN 1006, IDX 5), which the caller sends on result 1. GUI thread.
#include "ui/popups/HoldingStrategyForm.h"
#include "ui/popups/StrategyPopup.h"

namespace ovui {

class CPopSTG : public StrategyPopup {
public:
    explicit CPopSTG(StrategyContext ctx);

    HoldingStrategyForm& Holding() const { return static_cast<HoldingStrategyForm&>(*form_); }

protected:
    std::unique_ptr<StrategyForm> MakeForm(ov::Packet& p) override;
    bool LoadForm() override
    {
        Holding().Load();
        return true;
    }
    const Layout& Shape() const override;
    QString Note() const override;
    void PaintValues(QPainter& p, const QRect& grid) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ovui
