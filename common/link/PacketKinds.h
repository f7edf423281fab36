#pragma once
// Packet kinds (the GBN tag) that cross a program boundary, and the sets each peer may send to
// each receiver. A receiver drops, with a log line, any kind outside its set. The simulated peers
// in sim/ keep their own literals on purpose.
#include <initializer_list>

namespace ov::link {

namespace kind {
inline constexpr int kRelayLogin = 1;           // user interface -> relay: member login
inline constexpr int kSettings = 998;           // user interface -> engine: CMD SAVE / LOAD
inline constexpr int kHello = 1001;             // user interface -> engine: attach, account check
inline constexpr int kOrderEvent = 1002;        // engine -> user interface, relay: order and rule events
inline constexpr int kQuery = 1003;             // user interface -> engine: account queries
inline constexpr int kMessage = 1004;           // engine -> user interface: R_CODE, R_MSG, FATAL
inline constexpr int kOrderCommand = 1006;      // user interface -> engine: orders and rule commands
inline constexpr int kOrderableQty = 1007;      // engine -> user interface: to the main view
inline constexpr int kQuote = 2002;             // quotes; RES "JIF" from the user interface to the engine
inline constexpr int kSignalList = 3002;        // relay -> engine: encoded signal list
inline constexpr int kNotice = 3022;            // engine -> user interface
inline constexpr int kEngineLogon = 5001;       // engine <-> relay: logon and its answer
inline constexpr int kStrategies = 5002;        // relay -> engine: stored strategies
inline constexpr int kAutoStrategies = 5003;    // relay -> engine
inline constexpr int kCloseStrategies = 5004;   // relay -> engine
inline constexpr int kHoldingsForRelay = 8003;  // engine -> user interface -> relay (copy-data 2144)
inline constexpr int kKeepAlive = 900000;       // both relay sessions, both ways
}  // namespace kind

namespace detail {
constexpr bool In(int k, std::initializer_list<int> set)
{
    for (int s : set)
        if (s == k)
            return true;
    return false;
}
}  // namespace detail

// What the user interface may send to the engine by copy-data.
constexpr bool IsUiToEngineKind(int k)
{
    using namespace kind;
    return detail::In(k, {kSettings, kHello, kQuery, kOrderCommand, kQuote});
}

// What the relay server may send to the engine; an order kind above all is never taken from it.
constexpr bool IsRelayToEngineKind(int k)
{
    using namespace kind;
    return detail::In(k, {kEngineLogon, kStrategies, kAutoStrategies, kCloseStrategies, kSignalList, kKeepAlive});
}

static_assert(!IsRelayToEngineKind(kind::kOrderCommand) && !IsRelayToEngineKind(kind::kSettings));

}  // namespace ov::link
