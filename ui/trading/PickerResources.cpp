/*
 * Hands out the table that maps the pickers' two bitmap ids to their image files; the first call
 * builds it, and later calls return the same object.
 */
#include "ui/trading/PickerResources.h"

namespace ovui {

const ovp::ResourceTable& PickerResources()
{
    using K = ovp::ResourceKind;
    static const ovp::ResourceTable table("ovtrading", {
                                                           {picker_res::kPresetEdit, K::Bitmap, "ju-edit-438.png"},
                                                           {picker_res::kPresetDone, K::Bitmap, "ju-done-439.png"},
                                                       });
    return table;
}

}  // namespace ovui
