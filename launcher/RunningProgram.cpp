/*
 * Finds a running copy of the user-interface program in two ways and asks its window to show
 * itself. The instance lock is asked first; the process list covers the cases where the lock names
 * no holder or cannot be read. BringToFront then matches such a pid against the published windows.
 */
#include "launcher/RunningProgram.h"

#include <exception>
#include <string>
#include <string_view>

#include "common/link/WindowNames.h"
#include "launcher/ManifestUpdate.h"
#include "platform/dynlib/NativeName.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/ipc/InstanceLock.h"
#include "platform/process/ProcessControl.h"
#include "platform/window/Window.h"

namespace ov2run {
namespace fs = std::filesystem;

pid_t RunningProgram(const fs::path& programFolder)
{
    try {
        if (const pid_t holder = ovp::InstanceLock::Holder(ov::link::kUiInstanceLock))
            return holder;
    } catch (const std::exception& e) {
        kLog.warn("cannot tell whether the program runs: %s", e.what());
    }
    // Links are resolved here because /proc gives the resolved path of a program and the two are
    // compared whole.
    std::error_code ec;
    const fs::path program =
        fs::weakly_canonical(fs::path(ovp::NativeProgramPath((programFolder / "OV2.exe").string())), ec);
    if (ec)
        return 0;
    for (const pid_t pid : ovp::FindProcessesByName(program.filename().string())) {
        std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
        // A program whose file the last update replaced still runs under its name.
        constexpr std::string_view kDeleted = " (deleted)";
        if (exe.ends_with(kDeleted))
            exe.resize(exe.size() - kDeleted.size());
        // An exe link that could not be read leaves ec set, and that process is passed over.
        if (!ec && fs::path(exe) == program)
            return pid;
    }
    return 0;
}

bool BringToFront(pid_t program)
{
    // Zero means the message could not be registered; nothing is posted then.
    const ovp::UINT show = ovp::RegisterWindowMessage(ov::link::kUiShowMessage);
    for (const ovp::PublishedWindow& w : ovp::EnumPublishedWindows({}, ov::link::kUiMainTitle))
        if (show && static_cast<pid_t>(w.hwnd.pid()) == program)
            return ovp::PostMessage(w.hwnd, show);
    return false;
}

}  // namespace ov2run
