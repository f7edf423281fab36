/*
 * Starts and ends the separate live program, finds its window, and exchanges copy-data messages
 * with it. The process id kept by Start ties these together: the window search and the check of a
 * message's sender both compare against it, so another process with the same title is ignored.
 * Supervise starts the program again when its window is missing.
 */
#include "ui/core/live/CLiveLink.h"

#include <chrono>
#include <cstring>

#include "common/link/CopyDataCodes.h"
#include "common/link/WindowNames.h"
#include "platform/dynlib/NativeName.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"

namespace ovui {
namespace {
using namespace std::chrono_literals;
}

CLiveLink::CLiveLink(std::filesystem::path programFolder, int memberSeq)
    : folder_(std::move(programFolder)), memberSeq_(memberSeq)
{}

CLiveLink::~CLiveLink() = default;

bool CLiveLink::Start(int liveRunning)
{
    // Ends the earlier program first, since its process id is about to be overwritten; this can
    // wait up to five seconds.
    End();
    const std::filesystem::path program = folder_ / ovp::NativeProgramPath("OVELive.exe");
    std::error_code ec;
    const std::vector<std::string> args{"1", "2", "5", std::to_string(memberSeq_), std::to_string(liveRunning)};
    pid_ = ovp::StartProgram(program, args, &ec);
    if (pid_ < 0)
        pid_ = 0;
    return pid_ > 0;
}

void CLiveLink::End()
{
    if (pid_ > 0 && ovp::IsProcessAlive(pid_) && ovp::TerminateProcess(pid_))
        ovp::WaitForProcess(pid_, 5s);
    pid_ = 0;
}

ovp::Hwnd CLiveLink::Window() const
{
    if (pid_ <= 0)
        return {};
    for (const auto& w : ovp::EnumPublishedWindows({}, ov::link::kLiveTitle))
        if (w.hwnd.pid() == static_cast<std::uint32_t>(pid_))
            return w.hwnd;
    return {};
}

bool CLiveLink::IsRunning() const
{
    return static_cast<bool>(Window());
}

bool CLiveLink::Notify(ovp::WPARAM code) const
{
    const ovp::Hwnd w = Window();
    return w && ovp::SendCopyData(w, {}, code, {}, 2s);
}

bool CLiveLink::NotifyFrameMoved() const
{
    return Notify(ov::link::kCopyLiveFrameMoved);
}

bool CLiveLink::NotifyBalanceShown() const
{
    return Notify(ov::link::kCopyLiveBalanceShown);
}

bool CLiveLink::FromOurProgram(ovp::Hwnd sender) const
{
    return pid_ > 0 && sender.pid() == static_cast<std::uint32_t>(pid_);
}

std::optional<ov::Packet> CLiveLink::Started(ovp::Hwnd sender, ovp::WPARAM code, std::string_view bytes) const
{
    if (code != ov::link::kCopyLiveStarted || !FromOurProgram(sender))
        return std::nullopt;
    // Rounds down to whole UTF-16 units: 7 bytes give 3 characters and the odd byte is dropped.
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    if (auto nul = text.find(u'\0'); nul != std::u16string::npos)
        text.resize(nul);
    return ov::Packet(text);
}

bool CLiveLink::Stopped(ovp::Hwnd sender, ovp::WPARAM code) const
{
    return code == ov::link::kCopyLiveStopped && FromOurProgram(sender);
}

bool CLiveLink::Supervise(const std::u16string& agree)
{
    // Running means having a published window, so a process without one is ended and started anew
    // by Start.
    if (agree != u"Y" || IsRunning())
        return false;
    return Start(0);
}

}  // namespace ovui
