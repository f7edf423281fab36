#pragma once
// A tray icon of the ScriptedTrayService: keeps what the program set on it and lets the test
// click it or choose a menu item. It tells its service when it dies; the service outlives it.
#include <vector>

#include "platform/shell/TrayIcon.h"

namespace ovp {

class ScriptedTrayService;

class ScriptedTrayIcon final : public TrayIcon {
public:
    explicit ScriptedTrayIcon(ScriptedTrayService& service);
    ~ScriptedTrayIcon() override;

    bool show() override;
    void hide() override { shown_ = false; }
    bool isShown() const override { return shown_; }
    void setIcon(int iconId, const QIcon&) override { iconId_ = iconId; }
    void setToolTip(const QString& tip) override { toolTip_ = tip.left(kMaxToolTip); }
    void setMenu(std::vector<TrayMenuItem> items) override { menu_ = std::move(items); }

    int iconId() const { return iconId_; }
    const QString& toolTip() const { return toolTip_; }
    const std::vector<TrayMenuItem>& menu() const { return menu_; }

    // What the user does. A click on a hidden icon, or a command that is not an enabled item of
    // the menu, does nothing and returns false.
    bool click(TrayClick click);
    bool choose(int commandId);

private:
    ScriptedTrayService& service_;
    bool shown_ = false;
    int iconId_ = 0;
    QString toolTip_;
    std::vector<TrayMenuItem> menu_;
};

}  // namespace ovp
