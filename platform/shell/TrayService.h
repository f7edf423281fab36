#pragma once
// Makes tray icons. Callers go through CurrentTrayService(), so a test installs a
// ScriptedTrayService (platform/testing) and clicks the icon itself. GUI thread only.
#include <memory>

#include "platform/shell/TrayIcon.h"

namespace ovp {

class TrayService {
public:
    virtual ~TrayService() = default;
    // Whether the desktop has a notification area that can show an icon now.
    virtual bool available() const = 0;
    virtual std::unique_ptr<TrayIcon> createIcon() = 0;
};

// The service in force: a QtTrayService unless a test installed another.
TrayService& CurrentTrayService();
// Installs a service for the whole process (tests only); nullptr restores the Qt one.
void SetTrayServiceForTesting(TrayService* service);

}  // namespace ovp
