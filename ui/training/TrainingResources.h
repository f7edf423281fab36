#pragma once
// The training frame's own bitmaps, by the resource ids it loads.
#include "platform/resources/ResourceTable.h"

namespace ovui::training {

namespace training_res {
inline constexpr int kZoomOn = 442;
inline constexpr int kZoom = 443;
inline constexpr int kClear = 445;
inline constexpr int kTrendOn = 446;
inline constexpr int kTrend = 447;
inline constexpr int kHorizontalOn = 448;
inline constexpr int kHorizontal = 449;
inline constexpr int kVerticalOn = 450;
inline constexpr int kVertical = 451;
}  // namespace training_res

const ovp::ResourceTable& TrainingResources();

}  // namespace ovui::training
