// The simulated relay server of the maker's service: member sessions over TCP with UTF-8 packet
// texts, each ending in one NUL. It answers the user interface's login (kind 1) and the engine's
// logon (kind 5001) with the member's stored strategies, signal list and trade log read from
// fixture files, pushes the engine's strategy changes back to it when asked (1006 -> 5002-5004), answers
// the keep-alive 900000, records every packet it receives, pushes packets on command, and carries
// fault switches. Thread-safe: sessions run on threads of their own and
// any thread may read what was received or push.
//
// Fixture folder (optional), one sub-folder per member sequence number:
//   <data>/<seq>/STG.txt, AUTO.txt, JONGA.txt, MMLOG.txt   lines of the logon reply's tags
//   <data>/<seq>/signals.txt   one stock packet text a line: the 3002 list sent after a logon,
//                               encoded with the decoder library's encoding
//   <data>/<seq>/categories.txt   "IDX|<PKT>...</PKT>" a line: the stock packets of a category list
//                               (IDX 0: the stocks that 3009, 3010 and 3020 name by SHCODES)
//   <data>/<seq>/groups.txt     the watch-list groups' lines (SRT|SEQ|GRP|SHCODES) until a 3023
//                               (whose echo numbers the new groups, SEQ 0)
//   <data>/<seq>/notice.txt     the notice text the 4000 request is answered with (none: no answer)
//   <data>/<seq>/indexes.txt    "UPCODE|DATA" a line: the 2002 JISU answers to 3021
// With a data folder, a member without a sub-folder is refused (kind 1 RTN "NO"; 5001 closed).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/base/RelayHost.h"
#include "sim/base/SimServer.h"

class MemberFiles;
class RelayLists;
class RelayStrategies;

struct RelayFaults {
    bool refuse = false;           // close every new connection at once
    int chunks = 1;                // write every frame in this many pieces, flushed one by one
    bool junkBeforeFrame = false;  // bytes without a packet before every frame
    bool silent = false;           // record what arrives, answer nothing
    bool gone = false;             // the server is away: connects are refused, every session ends
};

struct RelayOptions {
    std::uint16_t port = 0;              // 0: any free port
    std::filesystem::path dataFolder{};  // empty: every member is accepted with empty lists
    // Where the member's own lists, as the user interface changes them, are kept across restarts
    // (<keep>/<seq>/groups.txt, alarms.txt, closes.txt, read back at the member's first request);
    // empty: in memory only. ovsim keeps them in its data folder, beside the member's strategies.
    std::filesystem::path keepFolder{};
    std::string marketStatus = "|1|21";  // JIF of the answers
    // Push the engine's strategy commands back to it as their changes (1006 -> 5002-5004), as the
    // service does; off, they are only recorded (tests that push the changes themselves).
    bool pushStrategies = false;
};

// The pushes, the packet hook and the answers by kind are RelayHost's (sim/base/RelayHost.h).
class RelayServer final : public SimServer, public RelayHost {
public:
    struct Received {
        int session = 0;        // 1, 2, ... in order of connection
        int member = 0;         // 0 until the session logged on
        std::string text;       // the packet text as received (UTF-8, without the NUL)
        std::int64_t atMs = 0;  // steady-clock milliseconds
    };

    explicit RelayServer(RelayOptions options);
    ~RelayServer() override;

    std::string Name() const override { return "relay"; }
    std::uint16_t Port() const override { return port_; }

    void SetFaults(const RelayFaults& faults);
    std::vector<Received> Packets() const;
    // Waits until `done` holds for the packets received so far, or the time-out passes.
    bool WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                 std::chrono::milliseconds timeout) const;
    int Push(int member, const std::string& text, Audience audience = Audience::Everyone) override;
    bool PushTo(int session, const std::string& text) override;
    void SetPacketHook(PacketHook hook) override;
    int AddKindHandler(int kind, PacketHook handler, bool first = false) override;
    void RemoveKindHandler(int id) override;
    // Closes every open session (the peer sees the connection drop).
    void CloseSessions();
    int Sessions() const;
    // Connections accepted and closed at once under RelayFaults::refuse.
    int Refused() const;
    int MemberOf(int session) const override;

    // Tag value of a packet text, the simulator's own reading: the text between the first
    // "<tag>" and the following "</tag>"; none when absent.
    static std::optional<std::string> Tag(const std::string& text, const std::string& tag);
    static int Kind(const std::string& text);
    // The trading days the server sends after a login: the last 20 weekdays up to today, newest first.
    static std::string TradingDates(std::time_t today);

private:
    struct Session;
    void AcceptLoop();
    void Serve(std::shared_ptr<Session> s);
    void Handle(Session& s, const std::string& text);
    bool Send(Session& s, const std::string& text);
    RelayOptions options_;
    std::unique_ptr<MemberFiles> files_;
    std::unique_ptr<RelayLists> lists_;  // the stock-list requests and the member's own lists
    // The engine's strategy commands (1006 IDX 5-7) pushed back as their changes.
    std::unique_ptr<RelayStrategies> strategies_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    RelayFaults faults_;
    PacketHook hook_;
    struct KindHandler {
        int id, kind;
        PacketHook handler;
    };
    std::vector<KindHandler> kindHandlers_;
    int nextKindHandler_ = 1;
    std::vector<Received> received_;
    std::vector<std::shared_ptr<Session>> sessions_;
    std::vector<std::thread> threads_;
    int nextSession_ = 1;
    int refused_ = 0;
};
