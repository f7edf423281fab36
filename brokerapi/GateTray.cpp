/*
 * Turns a connection state number into a desktop tray icon with a tooltip and a command menu.
 * Update drives the rest: it records the state, creates the icon on first need, installs the menu
 * and then sets the picture and text that IconOf chooses. The icon pointer doubles as the "is
 * shown" flag, so RefreshMenu and Remove do nothing to the icon until an Update has created one.
 */
#include "brokerapi/GateTray.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QThread>

#include "brokerapi/BrokerResources.h"
#include "brokerapi/base/ApiSettings.h"
#include "brokerapi/base/SessionInfo.h"
#include "platform/clock/Clock.h"
#include "platform/shell/TrayIcon.h"
#include "platform/shell/TrayService.h"

namespace vexa {
namespace {

// The library file's date, shown in the tray tooltip; today when the file cannot be read.
std::tm LibraryFileDate(const std::string& libraryFolder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::path(libraryFolder) / "libVexaAPI.so";
    auto t = fs::last_write_time(file, ec);
    if (ec)
        return ovp::CurrentClock().localTime();
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it becomes a time_t; the cast then gives the exact duration type to_time_t accepts.
    const auto sys = std::chrono::file_clock::to_sys(t);
    const std::time_t tt =
        std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
    std::tm out{};
    localtime_r(&tt, &out);
    return out;
}

bool OnDesktopThread()
{
    // The cast gives null without an application object and also for a console-only
    // QCoreApplication, so both count as having no desktop.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

GateTray::GateTray(const ApiSettings& settings, const SessionInfo& session, std::function<void(int)> onCommand)
    : settings_(settings), session_(session), onCommand_(std::move(onCommand))
{}

// Defined here because the header only forward-declares TrayIcon, and unique_ptr needs the
// complete type to delete it.
GateTray::~GateTray() = default;

// State 7 with 2024, 3, 5 gives icon 13006 and a tooltip ending in "(버전확인)_20240305". States
// without a case of their own fall to the offline pair.
std::pair<int, std::string> GateTray::IconOf(int state, int year, int month, int day)
{
    int icon;
    const char* label;
    switch (state) {
    case 0:
    case 2:
        icon = 13004;
        label = "온라인";
        break;
    case 5:
        icon = 13009;
        label = "사용불가";
        break;
    case 6:
        icon = 13008;
        label = "버전확인필수";
        break;
    case 7:
    case 8:
        icon = 13006;
        label = "버전확인";
        break;
    case 9:
        icon = 13007;
        label = "공지확인";
        break;
    default:
        icon = 13003;
        label = "오프라인";
        break;
    }
    char tip[160];
    std::snprintf(tip, sizeof tip, "할덴투자증권(%s)_%04d%02d%02d", label, year, month, day);
    return {icon, tip};
}

void GateTray::Update(int state, bool menuReady)
{
    // With the tray switched off the state is not recorded either, so state() keeps its earlier
    // value.
    if (settings_.showTray() == 0)
        return;
    state_ = state;
    // The tray lives on the desktop's thread; a manager on any other thread keeps the state only.
    if (!OnDesktopThread())
        return;
    if (!icon_)
        icon_ = ovp::CurrentTrayService().createIcon();
    // A failed creation leaves the pointer null, so the next Update tries again.
    if (!icon_)
        return;
    InstallMenu(menuReady);
    const std::tm date = LibraryFileDate(session_.libraryFolder);
    // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
    const auto [icon, tip] = IconOf(state, date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
    icon_->setIcon(icon, QIcon(BrokerResources().Bitmap(icon)));
    icon_->setToolTip(QString::fromUtf8(tip));
    icon_->show();
}

void GateTray::RefreshMenu(bool menuReady)
{
    // No thread check is needed to find out whether a desktop exists, since only an Update on the
    // desktop's thread creates the icon.
    if (icon_)
        InstallMenu(menuReady);
}

void GateTray::Remove()
{
    if (icon_)
        icon_->hide();
    // Dropping the object lets a later Update start over with a new icon.
    icon_.reset();
}

void GateTray::InstallMenu(bool menuReady)
{
    // The menu has nothing to show before a login brought the version text.
    if (!menuReady) {
        icon_->setMenu({});
        return;
    }
    icon_->setMenu({{kMenuVersion, QString::fromUtf8("버전 정보...")},
                    {kMenuNotice, QString::fromUtf8("공지 사항...")},
                    {kMenuTracedesk, QString::fromUtf8("Tracedesk 실행...")}});
    icon_->setCommandHandler(onCommand_);
}

}  // namespace vexa
