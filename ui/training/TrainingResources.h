#pragma once
// The training frame's bitmaps, by the resource ids it loads: the drawing tools' faces, which it
// shares with the pop-out chart (the charts' table holds them).
#include "ui/charts/ChartResources.h"

namespace ovui::training {

namespace training_res {
using namespace charts::chart_res;
}  // namespace training_res

const ovp::ResourceTable& TrainingResources();

}  // namespace ovui::training
