/*
 * Maps the popups' bitmap ids to their picture files in one table shared by all callers.
 */
#include "ui/popups/PopupResources.h"

namespace ovui {

const ovp::ResourceTable& PopupResources()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers. A new id needs its row here as well as its constant in the header.
    static const ovp::ResourceTable table("popups", {
                                                        {IDB_WARNING, ovp::ResourceKind::Bitmap, "warning.png"},
                                                        {IDB_END_BACKGROUND, ovp::ResourceKind::Bitmap, "end.png"},
                                                        {IDB_NEWS_POPOUT, ovp::ResourceKind::Bitmap, "news-popout.png"},
                                                        {IDB_ALARM, ovp::ResourceKind::Bitmap, "alarm.png"},
                                                        {IDB_NEWS_LOGO, ovp::ResourceKind::Bitmap, "news-logo.png"},
                                                        {IDB_NEWS_GRIP, ovp::ResourceKind::Bitmap, "news-grip.png"},
                                                    });
    return table;
}

}  // namespace ovui
