#pragma once
// The training window's day and position view: seven 24-px rows of the newest day's prices
// (coloured against the day before) and, while shares are held, the position: average, quantity,
// return, profit, target, the next buy and the stop. Series and account are the window's.
#include <vector>

#include <QColor>
#include <QString>

#include "stand-ins/OVZone/CZoneObj.h"
#include "ui/training/TrainingAccountView.h"

namespace ov {
class CChartSeries;
}  // namespace ov

namespace ovui::training {

class CTrainingTickViewObj : public ovzone::CZoneObj {
public:
    struct Row {
        QString label;
        QString value;
        QColor color;
    };
    // The rows shown, in order (none of the day's without more than two bars; none of the
    // position's without shares).
    static std::vector<Row> Rows(const ov::CChartSeries* series, const TrainingAccountView* account, int limit);

    void Draw(QPainter& dc) override;

    int rowHeight = 24;
    ov::CChartSeries* series = nullptr;            // bar 0 the newest day; borrowed
    const TrainingAccountView* account = nullptr;  // borrowed
    int limit = 4;                                 // LIMIT: the number of buys
};

}  // namespace ovui::training
