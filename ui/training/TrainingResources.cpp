#include "ui/training/TrainingResources.h"

namespace ovui::training {

const ovp::ResourceTable& TrainingResources()
{
    using K = ovp::ResourceKind;
    using namespace training_res;
    static const ovp::ResourceTable table("ovtraining", {
                                                            {kZoomOn, K::Bitmap, "tool-zoom-on-442.png"},
                                                            {kZoom, K::Bitmap, "tool-zoom-443.png"},
                                                            {kClear, K::Bitmap, "tool-clear-445.png"},
                                                            {kTrendOn, K::Bitmap, "tool-trend-on-446.png"},
                                                            {kTrend, K::Bitmap, "tool-trend-447.png"},
                                                            {kHorizontalOn, K::Bitmap, "tool-hline-on-448.png"},
                                                            {kHorizontal, K::Bitmap, "tool-hline-449.png"},
                                                            {kVerticalOn, K::Bitmap, "tool-vline-on-450.png"},
                                                            {kVertical, K::Bitmap, "tool-vline-451.png"},
                                                        });
    return table;
}

}  // namespace ovui::training
