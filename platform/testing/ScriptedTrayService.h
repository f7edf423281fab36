#pragma once
// Tray icons for tests: nothing reaches the desktop; each icon keeps what the program set on it
// and lets the test click it or choose a menu item. The service sees the icons it made while they
// live (it must outlive them). available=false plays a desktop without a notification area.
#include <vector>

#include "platform/shell/TrayService.h"

namespace ovp {

class ScriptedTrayIcon;

class ScriptedTrayService final : public TrayService {
public:
    explicit ScriptedTrayService(bool available = true) : available_(available) {}
    bool available() const override { return available_; }
    std::unique_ptr<TrayIcon> createIcon() override;
    // The living icons, oldest first.
    const std::vector<ScriptedTrayIcon*>& icons() const { return icons_; }

private:
    friend class ScriptedTrayIcon;
    bool available_;
    std::vector<ScriptedTrayIcon*> icons_;
};

}  // namespace ovp
