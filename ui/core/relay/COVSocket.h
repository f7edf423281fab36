#pragma once
// The user interface's TCP connection to the relay server, on the transport the engine's session
// uses too (common/relay/RelayTransport): connects, sends each packet as its UTF-8 text and one
// NUL, cuts the received stream at the NULs into packets and hands each to `deliver`; the receive
// buffer is capped (a peer that never ends a frame gets its connection dropped), and the
// keep-alive timing notices a connection that stays open but carries nothing.
//
// The connection lives on a reader thread of its own: it reads the socket as bytes arrive, cuts
// and decodes the frames, and hands what it holds to the owner's thread in one go. Under a fast
// feed it hands on once a frame of the grid (ui/core/app/FrameGrid.h), on a busy machine three
// times, the last `kHandOverLead` before the frame's end, where the windows' frame pacers paint,
// so a quote is on the screen at the end of the frame it came in. Nothing waits
// in the system's buffer meanwhile: a connection whose bytes are left unread is not acknowledged
// on time, and the sender then holds the feed back (its congestion control counts the unread
// stretch as the link's delay). A read after a quiet spell is handed on at once. Every packet is
// handed on, in the order received.
//
// Created, owned and used on the GUI thread (the owner's thread, where `deliver` and `connected`
// run); SendPacket may be called from any thread (frames go out whole, in the order each thread
// sent them).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>

#include "common/packet/Packet.h"
#include "common/packet/RelayFramer.h"
#include "common/relay/RelayTransport.h"
#include "ui/core/app/FrameGrid.h"

namespace ovui {

class COVSocket : public QObject {
public:
    using Deliver = std::function<void(std::unique_ptr<ov::Packet>)>;
    using Connected = std::function<void()>;

    // How long before the frame's end its last hand-over comes: time for the GUI thread to route
    // what was read and for the workers to hand the windows their new copies before the frame's
    // paints (a quarter of a millisecond on a quiet machine; a window whose copy comes just after
    // the end still paints it at once). A pause on a clock of its own added up with the windows'
    // pacing (a trade reached the screen in up to two frames); handing on every half millisecond
    // instead woke the GUI thread up to 2,000 times a second.
    static constexpr std::chrono::microseconds kHandOverLead{400};
    // A fast feed is handed on once a frame, kHandOverLead before its end; on a busy machine, where
    // frames' feeds reached their windows late second after second (feed::RecentlyLate), three
    // times: then also kHandOver and twice kHandOver before that. Handed on once a frame, the feed
    // makes each thread on its road (the GUI thread routing it, the workers applying it) run its
    // longest pass of the frame just before the frame's end; beside a process keeping the same
    // cores busy, the scheduler now and then preempts such a pass and gives the core back only at
    // its next tick, 4 ms later, and the frame is painted late with every trade in it. In three,
    // the bulk of the frame's feed goes 4.4 ms before its end, where a pass held up so still ends
    // in time, and the last two carry 2 ms of it each, passes within the short slice their threads
    // ask for (platform/os/ShortSlices.h). Each hand-over wakes the GUI thread and the workers,
    // which costs the screen about a tenth more: not on a quiet machine.
    static constexpr std::chrono::microseconds kHandOver{2000};
    static constexpr int kHandOversAFrame = 3;
    static_assert((kHandOversAFrame - 1) * kHandOver + kHandOverLead < kGridFrame);
    // The first hand-over due after `now`: the frame's last, or with `inParts` the first of its
    // three still to come.
    static std::chrono::steady_clock::time_point NextHandOver(std::chrono::steady_clock::time_point now, bool inParts);

    COVSocket(Deliver deliver, Connected connected, std::size_t receiveLimit = ov::RelayFramer::kDefaultLimit);
    // Stops the reader thread; packets not yet handed over go with it.
    ~COVSocket() override;

    // Closes any previous connection, forgets buffered bytes and starts the connect.
    void Connect(const std::string& host, int port);
    // The frame's byte count (text + NUL), or -1 when not connected.
    int SendPacket(const ov::Packet& packet);
    bool IsConnected() const { return connected_; }
    // The keep-alive timer's tick (GUI thread): SendKeepAlive, or Reconnect when the connection is
    // gone or a whole keep-alive period brought no byte (then it was dropped just now).
    ov::RelayTransport::Tick KeepAliveTick();
    // Writes out what is buffered, waiting up to `timeoutMs`: before the program ends, so the
    // last packets (the STOP report) leave. GUI thread.
    void Flush(int timeoutMs);
    void Close();

    // How many times the GUI thread was handed packets, and how many it was handed.
    std::uint64_t HandOvers() const { return handOvers_; }
    std::uint64_t Delivered() const { return delivered_; }

private:
    class Reader;
    struct Arrived {
        std::unique_ptr<ov::Packet> packet;  // null: the connection was made
    };

    // Reader thread.
    void OnFrame(std::string_view utf8);
    void OnConnectedHere();
    bool Holds();     // whether packets wait for a hand-over
    void HandOver();  // hands over what waits
    // GUI thread.
    void TakeArrived();
    void customEvent(QEvent* e) override;

    Deliver deliver_;
    Connected onConnected_;
    std::atomic<bool> connected_{false};  // the transport's state, for senders on every thread

    std::mutex lock_;
    std::vector<Arrived> arrived_;  // cut and not yet handed over; under lock_
    bool handing_ = false;          // a hand-over is posted or running; under lock_
    bool askedAgain_ = false;       // a hand-over was asked for since the running one took; under lock_

    std::atomic<std::uint64_t> handOvers_{0};
    std::atomic<std::uint64_t> delivered_{0};
    std::unique_ptr<Reader> reader_;  // last: stopped before the rest goes
};

}  // namespace ovui
