#pragma once
// The packet kinds each peer may send to each receiver. A receiver drops, with a log line, any kind
// outside its set.
#include <initializer_list>

#include "common/packet/PacketKind.h"

namespace ov::link {

namespace detail {
constexpr bool In(PacketKind k, std::initializer_list<PacketKind> set)
{
    for (PacketKind s : set)
        if (s == k)
            return true;
    return false;
}
}  // namespace detail

// What the user interface may send to the engine by copy-data.
constexpr bool IsUiToEngineKind(PacketKind k)
{
    using namespace ov::kind;
    return detail::In(k, {kSettings, kHello, kQuery, kOrderCommand, kQuote, kPractice});
}

// What the relay server may send to the engine; an order kind above all is never taken from it.
constexpr bool IsRelayToEngineKind(PacketKind k)
{
    using namespace ov::kind;
    return detail::In(k, {kEngineLogon, kStrategies, kAutoStrategies, kCloseStrategies, kSignalList, kKeepAlive});
}

static_assert(!IsRelayToEngineKind(kind::kOrderCommand) && !IsRelayToEngineKind(kind::kSettings));

}  // namespace ov::link
