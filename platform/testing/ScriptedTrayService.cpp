/*
 * Makes icons that enter themselves in this service's list when constructed.
 */
#include "platform/testing/ScriptedTrayService.h"

#include "platform/testing/ScriptedTrayIcon.h"

namespace ovp {

std::unique_ptr<TrayIcon> ScriptedTrayService::createIcon()
{
    return std::make_unique<ScriptedTrayIcon>(*this);
}

}  // namespace ovp
