#include "ui/popups/PopupResources.h"

namespace ovui {

const ovp::ResourceTable& PopupResources()
{
    static const ovp::ResourceTable table("popups", {
                                                        {IDB_WARNING, ovp::ResourceKind::Bitmap, "warning.png"},
                                                        {IDB_END_BACKGROUND, ovp::ResourceKind::Bitmap, "end.png"},
                                                        {IDB_NEWS_POPOUT, ovp::ResourceKind::Bitmap, "news-popout.png"},
                                                        {IDB_ALARM, ovp::ResourceKind::Bitmap, "alarm.png"},
                                                    });
    return table;
}

}  // namespace ovui
