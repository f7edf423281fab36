/*
 * Keeps each icon in its service's list from construction to destruction, and passes a test's
 * clicks and menu choices on as notifications only while the icon is shown.
 */
#include "platform/testing/ScriptedTrayIcon.h"

#include <algorithm>

#include "platform/testing/ScriptedTrayService.h"

namespace ovp {

ScriptedTrayIcon::ScriptedTrayIcon(ScriptedTrayService& service) : service_(service)
{
    service_.icons_.push_back(this);
}

ScriptedTrayIcon::~ScriptedTrayIcon()
{
    std::erase(service_.icons_, this);
}

bool ScriptedTrayIcon::show()
{
    shown_ = service_.available();
    return shown_;
}

bool ScriptedTrayIcon::click(TrayClick c)
{
    if (!shown_)
        return false;
    notifyClick(c);
    return true;
}

bool ScriptedTrayIcon::choose(int commandId)
{
    if (!shown_ || commandId == 0)
        return false;
    // The first item with the id decides, so a disabled one hides an enabled duplicate behind it.
    auto it = std::find_if(menu_.begin(), menu_.end(), [&](const TrayMenuItem& i) { return i.commandId == commandId; });
    if (it == menu_.end() || !it->enabled)
        return false;
    notifyCommand(commandId);
    return true;
}

}  // namespace ovp
