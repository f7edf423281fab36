#pragma once
// The charts' own bitmaps, by the resource ids the windows load: the drawing tools' faces (the
// pop-out's and the training frame's), the pop-out's logo, pin and tool cursor.
#include "platform/resources/ResourceTable.h"

namespace ovui::charts {

namespace chart_res {
inline constexpr int kLogo = 376;  // 94 x 18, on the title strip's grey
inline constexpr int kPin = 377;   // 25 x 24, released
inline constexpr int kPinned = 378;
inline constexpr int kZoomOn = 442;  // tools 24 x 20: normal face, pressed face ("On")
inline constexpr int kZoom = 443;
inline constexpr int kClear = 445;
inline constexpr int kTrendOn = 446;
inline constexpr int kTrend = 447;
inline constexpr int kHorizontalOn = 448;
inline constexpr int kHorizontal = 449;
inline constexpr int kVerticalOn = 450;
inline constexpr int kVertical = 451;
inline constexpr int kMultiBuyOn = 452;
inline constexpr int kMultiBuy = 453;
inline constexpr int kToolCursor = 454;  // 32 x 32, hot spot 15,15
}  // namespace chart_res

const ovp::ResourceTable& ChartResources();

}  // namespace ovui::charts
