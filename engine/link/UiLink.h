#pragma once
// The engine's side of the copy-data link with the user interface. Outgoing packets are handed
// over whole (unique_ptr) to a queue that one sender thread drains; each packet goes out as its
// CP949 text plus one NUL in pieces of at most 4,096 bytes (code 2027). Sends have a time-out and
// never run under the engine mutex: the link has its own send lock, so pieces of two packets never
// interleave. Incoming copy-data is trusted only from a process that presented this run's token
// (code kTokenCode, bytes = the token from the engine's command line); the platform has already
// checked that the sender runs as our user. Any thread may post; Start/Stop on the main thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/link/CopyDataCodes.h"
#include "common/link/WindowNames.h"
#include "common/packet/Packet.h"
#include "engine/link/UiTransport.h"
#include "platform/os/RateLimitedLog.h"

namespace ove {

class UiLink {
public:
    static constexpr ovp::WPARAM kPacketCode = ov::link::kCopyPacket;
    static constexpr ovp::WPARAM kRelayCode = ov::link::kCopyRelayToServer;
    // The user interface presents the engine's per-run token with this copy-data code before it
    // sends packets; the engine answers 1 when it matched.
    static constexpr ovp::WPARAM kTokenCode = ov::link::kCopyToken;
    static constexpr std::size_t kMaxPiece = ov::link::kMaxPiece;
    static constexpr std::chrono::milliseconds kSendTimeout{5000};
    static constexpr std::string_view kUiWindowTitle = ov::link::kUiMainTitle;
    static constexpr std::size_t kSoftQueue = 256;
    static constexpr std::size_t kHardQueue = 2000;
    static constexpr std::size_t kHardBytes = std::size_t(16) << 20;
    static constexpr std::size_t kKeepQueue = 20000;
    // The notice of packets the user interface missed: kind 1004 as the engine's other messages,
    // R_CODE kMissedCode, R_MSG a text for the user, MISSED the count, MISSED_KINDS "kind:count,..."
    // and MISSED_IDX the lists (1003 IDX values) to ask for again.
    static constexpr ov::PacketKind kMissedKind = ov::kind::kMessage;
    static constexpr std::string_view kMissedCode = "99990";

    UiLink(UiTransport& transport, std::string token);
    ~UiLink();  // stops the sender thread; unsent packets are dropped
    UiLink(const UiLink&) = delete;
    UiLink& operator=(const UiLink&) = delete;

    void SetFrame(ovp::Hwnd frame) { frame_ = frame; }

    // --- trust ---
    // True (and the sender's process trusted from now on) when `token` equals this run's token.
    // An engine started without a token trusts nobody.
    bool PresentToken(ovp::Hwnd sender, std::string_view token);
    // Trust ends with the process that was given it (its pid reused later gets none).
    bool IsTrusted(ovp::Hwnd sender) const;
    bool IsTrustedProcess(std::uint32_t pid) const;
    // The window replies go to: the sender of the last packet received.
    void NoteUiWindow(ovp::Hwnd sender);
    ovp::Hwnd UiWindow() const;

    // --- sending ---
    void Start();
    void Stop();
    // Queues the packet for the sender thread (any thread). The queue is bounded for a user
    // interface that has stopped taking packets: past kSoftQueue packets a queued list refresh
    // (1003) is replaced by a later one of the same list; past kHardQueue packets or kHardBytes
    // the oldest packets that a later query can bring back are dropped; what must not be lost
    // (order results and events, messages, notices) is dropped only past kKeepQueue, oldest
    // first. What was dropped is told to the user interface, as one kMissedKind packet, when it
    // takes a packet again.
    void PostToUi(std::unique_ptr<ov::EnginePacket> packet);
    // Sends now, on the calling thread: code 2027 in pieces. The receiver's last result, or -1
    // when nothing was sent (no user interface known, or none of our user interface found).
    std::intptr_t SendPacketToUi(const ov::EnginePacket& packet);
    // Code 2144, one piece: the receiver forwards it to the relay server whole, so a text of more
    // than 4,095 bytes is refused (-1) rather than cut into broken packets. Blocks up to the
    // time-out: call it (and SendHeldCodes) without the engine mutex held.
    std::intptr_t SendPacketToUiSync(const ov::EnginePacket& packet);
    // The held-codes list (kind 8003) for the relay server, split over as many packets as it
    // takes for each to fit one piece; returns how many packets went out.
    int SendHeldCodes(const std::vector<std::string>& codes);
    // The 8003 packets SendHeldCodes sends.
    static std::vector<ov::EnginePacket> BuildHeldCodePackets(const std::vector<std::string>& codes);

    std::size_t QueuedCount() const;
    // Tests shorten the send time-out and watch drops.
    void SetSendTimeoutForTesting(std::chrono::milliseconds t) { sendTimeout_ = t; }
    std::size_t MissedForTesting() const;

    // Whether a packet of this kind may be dropped when the queue is over its bound: a later
    // query brings it back. Order results and events, messages, notices and replies to the
    // hello are kept.
    static bool IsReplaceable(ov::PacketKind kind) { return kind == ov::kind::kQuery; }

private:
    struct Entry {
        std::unique_ptr<ov::EnginePacket> packet;
        ov::PacketKind kind{};
        std::string list;  // IDX of a replaceable packet
        std::size_t bytes = 0;
    };

    std::intptr_t SendPieces(const ov::EnginePacket& packet, ovp::WPARAM code);
    // Called with queueLock_ held: brings the queue back under its bounds.
    void TrimQueueLocked();
    void NoteMissedLocked(const Entry& entry);
    void EraseLocked(std::size_t at, bool missed);
    std::unique_ptr<ov::EnginePacket> TakeMissedNoticeLocked();
    ovp::Hwnd ResolveTarget();
    void SenderLoop();

    UiTransport& transport_;
    const std::string token_;
    ovp::Hwnd frame_{};

    mutable std::mutex trustLock_;
    mutable std::map<std::uint32_t, std::uint64_t> trustedPids_;  // pid -> its process's start time
    ovp::Hwnd ui_{};

    ovp::RateLimitedLog tokenRefusals_;

    std::mutex sendLock_;  // one packet's pieces at a time; never the engine mutex

    mutable std::mutex queueLock_;
    std::condition_variable queueCv_;
    std::deque<Entry> outgoing_;
    std::size_t outgoingBytes_ = 0;
    std::map<std::string, std::size_t> replaceableQueued_;  // list -> queued replaceable packets
    std::size_t missed_ = 0;
    std::map<ov::PacketKind, std::size_t> missedKinds_;
    std::set<std::string> missedLists_;
    std::chrono::milliseconds sendTimeout_ = kSendTimeout;
    bool running_ = false;
    std::thread sender_;
};

}  // namespace ove
