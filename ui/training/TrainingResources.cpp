#include "ui/training/TrainingResources.h"

namespace ovui::training {

const ovp::ResourceTable& TrainingResources()
{
    return charts::ChartResources();
}

}  // namespace ovui::training
