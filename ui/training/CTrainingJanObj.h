#pragma once
// The training window's account box: eight cells, labels "총매입", "총손익", "추정자산",
// "매매일수" each followed by its value (purchase amount, profit against the starting money in
// red or blue with its sign, the deposit, the days played). The account is the window's copy.
#include <vector>

#include <QColor>
#include <QString>

#include "stand-ins/OVZone/CZoneObj.h"
#include "ui/training/TrainingAccountView.h"

namespace ovui::training {

class CTrainingJanObj : public ovzone::CZoneObj {
public:
    struct Cell {
        QString text;
        QColor color;
        bool label = false;  // a label cell (grey, centred); a value is right-aligned
    };
    // The eight cells; values stay empty without an account.
    static std::vector<Cell> Cells(const TrainingAccountView* account, int days);

    void Draw(QPainter& dc) override;

    const TrainingAccountView* account = nullptr;  // the window's, borrowed
    int days = 0;
};

}  // namespace ovui::training
