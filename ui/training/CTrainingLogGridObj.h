#pragma once
// The training's log grid: the window's log rows (LOG, YMD, HMS, RGB), each log text in its own
// colour (RGB holds a colour with red in the low byte), the date and time in black. GUI thread.
#include "stand-ins/OVZone/CGridObj.h"

namespace ovui::training {

class CTrainingLogGridObj : public ovzone::CGridObj {
public:
    void DrawRows(QPainter& dc) override;
};

}  // namespace ovui::training
