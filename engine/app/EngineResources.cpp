/*
 * Builds the engine's resource table on the first call and hands out that same object from then
 * on, so a caller may keep the reference.
 */
#include "engine/app/EngineResources.h"

#include <QtCore/qglobal.h>

// The bitmaps are compiled into the static engine library: registered before the first lookup.
static int RegisterEngineBitmaps()
{
    // The macro declares a function, so it has to be expanded outside any namespace; inside ove it
    // would refer to a symbol that does not link.
    Q_INIT_RESOURCE(ovengine_bitmaps);
    return 1;
}

namespace ove {

const ovp::ResourceTable& EngineResources()
{
    // The two statics initialise in this order, so the bitmaps are registered before the table is
    // built.
    [[maybe_unused]] static const int registered = RegisterEngineBitmaps();
    static const ovp::ResourceTable table("engine",
                                          {
                                              {IDI_ENGINE, ovp::ResourceKind::Bitmap, "128.png"},
                                              {IDB_LOGIN_PAGE, ovp::ResourceKind::Bitmap, "318.png"},
                                              {IDB_LOGIN_BUTTON, ovp::ResourceKind::Bitmap, "319.png"},
                                              {IDB_ACCOUNT_PAGE, ovp::ResourceKind::Bitmap, "320.png"},
                                              {IDB_ACCOUNT_BUTTON, ovp::ResourceKind::Bitmap, "321.png"},
                                              {IDR_TRAY_MENU, ovp::ResourceKind::Menu, "32772 오르반트레이더 종료"},
                                          });
    return table;
}

}  // namespace ove
