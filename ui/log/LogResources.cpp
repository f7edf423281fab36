/*
 * Ties the two arrow bitmap ids to their PNG names in one table, built on the first call and
 * shared by later callers.
 */
#include "ui/log/LogResources.h"

namespace ovui {

const ovp::ResourceTable& LogResources()
{
    static const ovp::ResourceTable table("uilog", {
                                                       {IDB_LOG_UP, ovp::ResourceKind::Bitmap, "log-up.png"},
                                                       {IDB_LOG_DOWN, ovp::ResourceKind::Bitmap, "log-down.png"},
                                                   });
    return table;
}

}  // namespace ovui
