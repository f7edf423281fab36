#pragma once
// The user interface's side of the outside live-broadcast program OVELive: starts it from the
// program folder by absolute path with the argument vector "1 2 5 <member> <live>", ends only
// the copy it started, finds its window (titled "OVELive", of that process only), tells it that
// the main frame moved (2148) or that the balance list is shown (2151), and reads what it reports
// (2145 a broadcast started, with WW and HH; 2146 it ended) only when the sender is that process.
// GUI thread only.
#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"

namespace ovui {

class CLiveLink {
public:
    CLiveLink(std::filesystem::path programFolder, int memberSeq);
    ~CLiveLink();  // the program is left running: the user may keep watching

    // Ends a copy this link started, then starts the program; false when it could not start.
    bool Start(int liveRunning);
    // Ends the copy this link started and waits for it to go.
    void End();
    bool IsRunning() const;
    ovp::Hwnd Window() const;
    pid_t Pid() const { return pid_; }

    // 2148 / 2151 to the program's window (no payload); false when it does not run.
    bool NotifyFrameMoved() const;
    bool NotifyBalanceShown() const;

    // A copy-data from `sender`: the started-broadcast packet (2145) of our program, else nothing.
    std::optional<ov::Packet> Started(ovp::Hwnd sender, ovp::WPARAM code, std::string_view bytes) const;
    // True for 2146 from our program.
    bool Stopped(ovp::Hwnd sender, ovp::WPARAM code) const;

    // The supervision's rule, checked every minute: with the consent "Y" and the program gone,
    // it is started again (not for a broadcast: liveRunning 0). True when it restarted it.
    bool Supervise(const std::u16string& agree);

private:
    bool Notify(ovp::WPARAM code) const;
    bool FromOurProgram(ovp::Hwnd sender) const;

    const std::filesystem::path folder_;
    const int memberSeq_;
    pid_t pid_ = 0;
};

}  // namespace ovui
