#pragma once
// The training windows' bitmaps, by the resource ids they load. The training frame's drawing-tool
// faces it shares with the pop-out chart (the charts' table holds them); the replay player's
// control-bar buttons are the training module's own (drawn by resources/draw-bitmaps.sh).
#include "ui/charts/ChartResources.h"

namespace ovui::training {

namespace training_res {
using namespace charts::chart_res;
inline constexpr int kReplayFaster = 344;  // 40 x 24 each, on the control bar's grey
inline constexpr int kReplayPlay = 345;    // the player playing: pause bars, what a press does
inline constexpr int kReplayPaused = 346;  // the play button pushed, the player paused: a play triangle
inline constexpr int kReplaySlower = 353;
}  // namespace training_res

const ovp::ResourceTable& TrainingResources();
// The replay player's own bitmaps.
const ovp::ResourceTable& ReplayResources();

}  // namespace ovui::training
