#pragma once
// The per-stock summary of the training: the rows the window binds (HNAME, PROFIT, DAYS), profit
// red above 0 and blue otherwise, and a 40-px band with "합계", the total profit and the total days.
#include <cstdint>

#include "stand-ins/OVZone/CGridObj.h"

namespace ovui::training {

class CTrainingSummaryObj : public ovzone::CGridObj {
public:
    CTrainingSummaryObj();
    void DrawRows(QPainter& dc) override;
    void DrawSmry(QPainter& dc) override;

    // Sums over the bound rows (64-bit).
    std::int64_t TotalProfit() const;
    std::int64_t TotalDays() const;
};

}  // namespace ovui::training
