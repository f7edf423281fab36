/*
 * Hands out the bitmap tables of the training windows: the frame reuses the charts' table, the
 * replay player has its own.
 */
#include "ui/training/TrainingResources.h"

namespace ovui::training {

const ovp::ResourceTable& TrainingResources()
{
    return charts::ChartResources();
}

const ovp::ResourceTable& ReplayResources()
{
    using K = ovp::ResourceKind;
    using namespace training_res;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls.
    static const ovp::ResourceTable table("ovtraining", {
                                                            {kReplayFaster, K::Bitmap, "replay-faster-344.png"},
                                                            {kReplayPlay, K::Bitmap, "replay-playing-345.png"},
                                                            {kReplayPaused, K::Bitmap, "replay-paused-346.png"},
                                                            {kReplaySlower, K::Bitmap, "replay-slower-353.png"},
                                                        });
    return table;
}

}  // namespace ovui::training
