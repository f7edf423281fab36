#pragma once
// The manager's tray icon: the connection state it shows (1 offline, also 3 and unknown; 0/2
// online; 5 unusable; 6/7/8 version; 9 notice), its tooltip with the library file's date, and its
// menu once a login brought the version text. The icon exists only where the manager's thread
// has a desktop; elsewhere the state is kept and nothing is shown. Manager's thread only.
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ovp {
class TrayIcon;
}

namespace vexa {

class ApiSettings;
struct SessionInfo;

class GateTray {
public:
    static constexpr int kMenuTracedesk = 32771;
    static constexpr int kMenuVersion = 32773;
    static constexpr int kMenuNotice = 32774;

    // `onCommand` gets the menu's commands. The settings and the session are the manager's.
    GateTray(const ApiSettings& settings, const SessionInfo& session, std::function<void(int)> onCommand);
    ~GateTray();

    // Shows `state`; `menuReady`: a login brought the version text the menu shows.
    void Update(int state, bool menuReady);
    // The menu again (after a login), when the icon is shown.
    void RefreshMenu(bool menuReady);
    // Hides the icon and lets it go (the caller's close).
    void Remove();
    int state() const { return state_; }

    // Icon resource and tooltip (UTF-8) of a state, with the library file's date.
    static std::pair<int, std::string> IconOf(int state, int year, int month, int day);

private:
    void InstallMenu(bool menuReady);

    const ApiSettings& settings_;
    const SessionInfo& session_;
    std::function<void(int)> onCommand_;
    int state_ = 1;
    std::unique_ptr<ovp::TrayIcon> icon_;
};

}  // namespace vexa
