/*
 * Ties the numeric bitmap ids of the common controls to their png names in one table, built on
 * first use and shared by all callers.
 */
#include "common/ui/CommonResources.h"

namespace ov {

// The table is a function-local static, so it is built when first asked for, whatever order the
// program's other statics start in, and the language guarantees one construction even if two
// threads ask together. Callers get a reference to that one object and must not delete it.
const ovp::ResourceTable& CommonResources()
{
    // A new bitmap needs its id in the header and a row here; the id alone leads to no image. For
    // example, id 340 leads to the row of popup-exit.png.
    static const ovp::ResourceTable table("common",
                                          {
                                              {IDB_POPUP_EXIT, ovp::ResourceKind::Bitmap, "popup-exit.png"},
                                              {IDB_COMBO_ARROW, ovp::ResourceKind::Bitmap, "combo-arrow.png"},
                                              {IDB_TITLE_ICON, ovp::ResourceKind::Bitmap, "title-icon.png"},
                                              {IDB_TITLE_EXIT, ovp::ResourceKind::Bitmap, "title-exit.png"},
                                              {IDB_TITLE_MAX, ovp::ResourceKind::Bitmap, "title-max.png"},
                                              {IDB_TITLE_RESTORE, ovp::ResourceKind::Bitmap, "title-restore.png"},
                                              {IDB_TITLE_MIN, ovp::ResourceKind::Bitmap, "title-min.png"},
                                              {IDB_TITLE_PIN, ovp::ResourceKind::Bitmap, "title-pin.png"},
                                              {IDB_TITLE_PINNED, ovp::ResourceKind::Bitmap, "title-pinned.png"},
                                              {IDB_BADGES, ovp::ResourceKind::Bitmap, "badges.png"},
                                              {IDB_TAB_CLOSE, ovp::ResourceKind::Bitmap, "tab-close.png"},
                                              {IDB_MARK_DEVIATION, ovp::ResourceKind::Bitmap, "mark-deviation.png"},
                                              {IDB_MARK_RATIO, ovp::ResourceKind::Bitmap, "mark-ratio.png"},
                                              {IDB_PICKER_SEARCH, ovp::ResourceKind::Bitmap, "picker-search.png"},
                                              {IDB_PICKER_DROP, ovp::ResourceKind::Bitmap, "picker-drop.png"},
                                          });
    return table;
}

}  // namespace ov
