#include "common/ui/CommonResources.h"

namespace ov {

const ovp::ResourceTable& CommonResources()
{
    static const ovp::ResourceTable table("common", {
                                                        {IDB_POPUP_EXIT, ovp::ResourceKind::Bitmap, "popup-exit.png"},
                                                        {IDB_COMBO_ARROW, ovp::ResourceKind::Bitmap, "combo-arrow.png"},
                                                        {IDB_TITLE_ICON, ovp::ResourceKind::Bitmap, "title-icon.png"},
                                                        {IDB_TITLE_EXIT, ovp::ResourceKind::Bitmap, "title-exit.png"},
                                                        {IDB_TITLE_MAX, ovp::ResourceKind::Bitmap, "title-max.png"},
                                                        {IDB_TITLE_RESTORE, ovp::ResourceKind::Bitmap, "title-restore.png"},
                                                        {IDB_TITLE_MIN, ovp::ResourceKind::Bitmap, "title-min.png"},
                                                        {IDB_TITLE_PIN, ovp::ResourceKind::Bitmap, "title-pin.png"},
                                                        {IDB_TITLE_PINNED, ovp::ResourceKind::Bitmap, "title-pinned.png"},
                                                    });
    return table;
}

}  // namespace ov
