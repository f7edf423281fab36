#pragma once
// The user interface's link to the trading engine OVE1: starts it (absolute path, argument vector
// "<host> <port> <member> <restart>", a fresh per-run token in its environment only), attaches to
// the engine window of exactly the process it started — or, after a restart of the user interface,
// of the process named in the engine's private token file — presents the token, and sends it
// packets as copy-data 2027 (CP949 text with its NUL). A window of any other process that claims
// the engine's title is never used, and only processes this link started or attached are ended.
//
// Threads: SendPacket and LaunchEngine may be called from any thread. The transport lock is held
// only around one copy-data send, never while the caller is told anything, so a thread that
// handles the engine's answers can never deadlock with the GUI thread sending. A launch (which
// pauses up to 31 seconds) runs on one thread at a time; a send that finds a launch running on
// another thread does not wait for it: its packet is reported as not sent.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

#include <sys/types.h>

#include "common/packet/Packet.h"
#include "platform/window/Hwnd.h"

namespace ovui {

class CEngineLink {
public:
    // What the link asks of the rest of the program. Called on the thread that called the link,
    // with no lock of the link held; an implementation that shows windows posts to the GUI thread.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void Log(int level, const std::u16string& text) = 0;
        // The engine program is not in the program folder (the missing-program popup).
        virtual void ShowMissingProgram() = 0;
        // The engine did not come up within the pauses (the "cannot run" message box).
        virtual void ShowEngineNotStarted() = 0;
        // UM_ENGINE_ATTACHED to the main window.
        virtual void EngineAttached() = 0;
        // A restart after the engine went away failed: the "cannot connect" box, then UM_CLOSE_APP.
        virtual void EngineLost() = 0;
        // An order packet (1006) did not reach the engine; it is never resent by itself.
        virtual void OrderNotSent(const ov::Packet& packet) = 0;
        // One of the one-second pauses while the engine starts.
        virtual void Pause(std::chrono::milliseconds d) = 0;
    };

    struct Settings {
        std::filesystem::path programFolder;
        std::string relayHost;
        int relayPort = 8484;
        int memberSeq = 0;
        int maxPauses = 31;
    };

    static constexpr std::chrono::milliseconds kSendTimeout{5000};

    CEngineLink(Settings settings, Host& host);
    ~CEngineLink();

    // The main window: the sender of every copy-data, and where the engine sends its answers.
    void SetMainWindow(ovp::Hwnd mainWnd);

    // 0 when attached (at once, or after starting the engine), -1 when not. restart 1 first ends
    // the engine this link started or attached and waits for it to go.
    int LaunchEngine(int restart);
    // The copy-data's result, or -1 when the packet did not reach the engine (see Host).
    int SendPacket(const ov::Packet& packet);

    void SetLogin(int isLogin);
    int IsLogin() const;
    ovp::Hwnd EngineWindow() const;
    pid_t EnginePid() const;

private:
    int LaunchLocked(int restart);
    void EndEngine();
    ovp::Hwnd WindowOf(pid_t pid) const;
    bool PresentToken(ovp::Hwnd engine, const std::string& token);
    void ReportDropped(const ov::Packet& packet);

    const Settings settings_;
    Host& host_;

    mutable std::mutex state_;  // the fields below
    ovp::Hwnd mainWnd_{};
    ovp::Hwnd engineWnd_{};
    pid_t enginePid_ = 0;
    int isLogin_ = 0;

    std::mutex transport_;  // one copy-data send at a time, so pieces of two packets never mix
    std::mutex launch_;     // one launch at a time
};

}  // namespace ovui
