#include "ui/panes/PaneResources.h"

namespace ovui {

const ovp::ResourceTable& PaneResources()
{
    using K = ovp::ResourceKind;
    static const ovp::ResourceTable table("ovpanes", {
                                                         {panes_res::kIndexPrevious, K::Bitmap, "down-335.png"},
                                                         {panes_res::kIndexNext, K::Bitmap, "up-336.png"},
                                                     });
    return table;
}

}  // namespace ovui
