/*
 * Passes the service itself to each scripted icon it makes.
 */
#include "platform/shell/ScriptedTrayService.h"

#include "platform/shell/ScriptedTrayIcon.h"

namespace ovp {

std::unique_ptr<TrayIcon> ScriptedTrayService::createIcon() { return std::make_unique<ScriptedTrayIcon>(*this); }

}  // namespace ovp
