/*
 * Ties the ids of the three strategy markers to their image names in one table, built at the first
 * call and handed by reference to every later caller.
 */
#include "ui/trading/BookResources.h"

namespace ovui {

const ovp::ResourceTable& BookResources()
{
    using K = ovp::ResourceKind;
    static const ovp::ResourceTable table("ovtrading",
                                          {
                                              {book_res::kStopMarker, K::Bitmap, "stop-marker-359.png"},
                                              {book_res::kHoldMarker, K::Bitmap, "hold-marker-360.png"},
                                              {book_res::kTargetMarker, K::Bitmap, "target-marker-361.png"},
                                          });
    return table;
}

}  // namespace ovui
