/*
 * Ties the panes' bitmap ids to their image files in one table shared by all callers.
 */
#include "ui/panes/PaneResources.h"

namespace ovui {

const ovp::ResourceTable& PaneResources()
{
    using K = ovp::ResourceKind;
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. The number that ends each file name is the id's value, as 328 in
    // view-tile-on-328.png for kViewTileOn; a new bitmap needs both its constant in the header and
    // a row here.
    static const ovp::ResourceTable table("ovpanes",
                                          {
                                              {panes_res::kIndexPrevious, K::Bitmap, "down-335.png"},
                                              {panes_res::kIndexNext, K::Bitmap, "up-336.png"},
                                              {panes_res::kViewTileOn, K::Bitmap, "view-tile-on-328.png"},
                                              {panes_res::kViewTile, K::Bitmap, "view-tile-329.png"},
                                              {panes_res::kViewGridOn, K::Bitmap, "view-grid-on-330.png"},
                                              {panes_res::kViewGrid, K::Bitmap, "view-grid-331.png"},
                                              {panes_res::kListPlus, K::Bitmap, "list-plus-347.png"},
                                              {panes_res::kAlarmTitle, K::Bitmap, "alarm-title-362.png"},
                                              {panes_res::kAlarmRegister, K::Bitmap, "alarm-register-363.png"},
                                              {panes_res::kAlarmHelp, K::Bitmap, "alarm-help-404.png"},
                                          });
    return table;
}

}  // namespace ovui
