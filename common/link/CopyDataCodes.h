#pragma once
// The codes (dwData) of the copy-data messages between the programs. The bytes and who may send
// them are told beside each; the receiver checks the sender (same user by the platform, the
// engine's per-run token for the user interface).
#include <cstddef>

#include "platform/window/Hwnd.h"

namespace ov::link {

using ovp::WPARAM;

// Engine <-> user interface: CP949 packet text. To the engine one whole packet a message, without
// its NUL; to the user interface the text and its NUL in pieces of at most kMaxPiece bytes.
inline constexpr WPARAM kCopyPacket = 2027;  // UM_PACKET
// Engine -> user interface: one whole packet (8003) in one piece, forwarded to the relay server.
inline constexpr WPARAM kCopyRelayToServer = 2144;  // UM_RELAY_TO_SERVER
// Live-broadcast program <-> user interface.
inline constexpr WPARAM kCopyLiveStarted = 2145;       // UM_LIVE_STARTED: UTF-16 packet with WW, HH
inline constexpr WPARAM kCopyLiveStopped = 2146;       // UM_LIVE_STOPPED: no payload
inline constexpr WPARAM kCopyLiveFrameMoved = 2148;    // UM_LIVE_FRAME_MOVED: no payload
inline constexpr WPARAM kCopyLiveBalanceShown = 2151;  // UM_LIVE_BALANCE_SHOWN: no payload
// HTML dialog -> main frame -> engine, no payload; the engine takes no action.
inline constexpr WPARAM kCopyPassToEngine = 2152;  // UM_PASS_TO_ENGINE
// User interface -> engine, before any packet: the per-run token the engine was started with.
inline constexpr WPARAM kCopyToken = 0x4F564531;  // "OVE1"

inline constexpr std::size_t kMaxPiece = 4096;

}  // namespace ov::link
