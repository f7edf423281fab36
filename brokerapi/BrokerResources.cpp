#include "brokerapi/BrokerResources.h"

#include <QtCore/qglobal.h>

// The library's start makes its manager window, and with it the first tray icon, before the
// compiled-in bitmaps' own static registration may have run: register them here first.
static int RegisterBrokerBitmaps()
{
    Q_INIT_RESOURCE(vexaapi_bitmaps);
    return 1;
}

namespace vexa {

const ovp::ResourceTable& BrokerResources()
{
    [[maybe_unused]] static const int registered = RegisterBrokerBitmaps();
    static const ovp::ResourceTable table(
        "brokerapi", {
                         {13003, ovp::ResourceKind::Bitmap, "tray/13003.png"},  // offline
                         {13004, ovp::ResourceKind::Bitmap, "tray/13004.png"},  // online
                         {13006, ovp::ResourceKind::Bitmap, "tray/13006.png"},  // version check
                         {13007, ovp::ResourceKind::Bitmap, "tray/13007.png"},  // notice check
                         {13008, ovp::ResourceKind::Bitmap, "tray/13008.png"},  // version check required
                         {13009, ovp::ResourceKind::Bitmap, "tray/13009.png"},  // unusable
                     });
    return table;
}

}  // namespace vexa
