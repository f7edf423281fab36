/*
 * Ties the chart bitmaps' numeric ids to their image files in one table named "ovcharts". The
 * table is built on the first call to ChartResources and shared by every later caller, so ids and
 * files are fixed from then on. A new bitmap needs both a constant in chart_res and a row here.
 */
#include "ui/charts/ChartResources.h"

namespace ovui::charts {

const ovp::ResourceTable& ChartResources()
{
    using K = ovp::ResourceKind;
    using namespace chart_res;
    // A function-local static is initialised once, even when threads race to the first call. Each
    // file name repeats its id, so renumbering a constant means renaming its file too. Tool pairs
    // put the pressed face on the lower id (442 on, 443 normal), while the pin has its released
    // face first.
    static const ovp::ResourceTable table("ovcharts", {
                                                          {kLogo, K::Bitmap, "logo-376.png"},
                                                          {kPin, K::Bitmap, "title-pin-377.png"},
                                                          {kPinned, K::Bitmap, "title-pinned-378.png"},
                                                          {kZoomOn, K::Bitmap, "tool-zoom-on-442.png"},
                                                          {kZoom, K::Bitmap, "tool-zoom-443.png"},
                                                          {kClear, K::Bitmap, "tool-clear-445.png"},
                                                          {kTrendOn, K::Bitmap, "tool-trend-on-446.png"},
                                                          {kTrend, K::Bitmap, "tool-trend-447.png"},
                                                          {kHorizontalOn, K::Bitmap, "tool-hline-on-448.png"},
                                                          {kHorizontal, K::Bitmap, "tool-hline-449.png"},
                                                          {kVerticalOn, K::Bitmap, "tool-vline-on-450.png"},
                                                          {kVertical, K::Bitmap, "tool-vline-451.png"},
                                                          {kMultiBuyOn, K::Bitmap, "tool-multibuy-on-452.png"},
                                                          {kMultiBuy, K::Bitmap, "tool-multibuy-453.png"},
                                                          {kToolCursor, K::Bitmap, "cursor-454.png"},
                                                      });
    return table;
}

}  // namespace ovui::charts
