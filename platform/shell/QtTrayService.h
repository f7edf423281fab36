#pragma once
// Tray icons on QSystemTrayIcon. Needs a QApplication; with no notification area (no tray host
// on the desktop, or the offscreen platform) icons are created but never shown.
#include "platform/shell/TrayService.h"

namespace ovp {

class QtTrayService final : public TrayService {
public:
    bool available() const override;
    std::unique_ptr<TrayIcon> createIcon() override;
};

}  // namespace ovp
