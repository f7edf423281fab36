#pragma once
// The sessions the user chose to end at login: what the session-list dialog hands to the login
// window with WM_HNX_FORCECLOSE (1425). Byte-packed as the login chain reads it; the receiver
// owns it.
#include <cstdint>

#include "platform/window/TypedMessage.h"

namespace vexa {

inline constexpr unsigned WM_HNX_FORCECLOSE = 1425;

#pragma pack(push, 1)
struct SessionEntry {
    char sessionKey[6];
    char loginDateTime[14];  // date (8) then time (6)
    char pcAddress[15];
};
static_assert(sizeof(SessionEntry) == 35);

struct SessionCloseList {
    std::int32_t count = 0;
    SessionEntry entries[1000];
};
#pragma pack(pop)

// Posted to the login window; it owns the list.
using HnxForceClose = ovp::OwnedMessage<WM_HNX_FORCECLOSE, SessionCloseList>;

}  // namespace vexa
