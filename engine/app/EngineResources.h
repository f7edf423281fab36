#pragma once
// The engine's own resources: the login view's page and button bitmaps, the program's icon and
// the tray menu. Any thread may read the table.
#include "platform/resources/ResourceTable.h"

namespace ove {

enum EngineResourceId {
    IDI_ENGINE = 128,          // the program's icon (notification area)
    IDB_LOGIN_PAGE = 318,      // the login page
    IDB_LOGIN_BUTTON = 319,    // the face of "LOGIN"
    IDB_ACCOUNT_PAGE = 320,    // the account page
    IDB_ACCOUNT_BUTTON = 321,  // the face of "등록"
    IDR_TRAY_MENU = 322,       // the tray icon's menu: the exit only
};

const ovp::ResourceTable& EngineResources();

}  // namespace ove
