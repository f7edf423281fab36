#pragma once
// The typed messages of the manager window: what its socket threads (connection/) and its own
// timers hand it, declared once for the sender and the handler (see platform/window/TypedMessage.h).
#include <string>

#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/HnxRecords.h"
#include "brokerapi/connection/ConnectionMessages.h"
#include "platform/window/TypedMessage.h"

namespace vexa {

// What an "EXT" or "LOC" record of the manager's own feeds tells it, blank-filled: the kind at 29
// ('1' forced logout, '2' forced logout over the session limit, else a message only) and the
// message text from 32.
struct DuplicateLoginNotice {
    static constexpr std::size_t kSize = 532;
    static constexpr std::size_t kKindAt = 29;
    static constexpr std::size_t kTextAt = 32;
    char bytes[kSize];
};

// The manager's own real-time feeds (notices, EXT/LOC), delivered as to any caller window at the
// default message base; the feed keeps the block.
using HnxOwnRealData = ovp::BorrowedMessage<kDefaultMessageBase + kOffsetRealData, const RealDataBlock>;
// Posted by the manager to itself, so the dialog and the caller's messages come after the feed's
// send has returned; wParam of the logout is the record's size.
using HnxForcedLogout = ovp::OwnedMessage<WM_HNX_FORCEDLOGOUT, DuplicateLoginNotice>;
using HnxShowNotice = ovp::OwnedMessage<WM_HNX_SHOWNOTICE, std::string>;

}  // namespace vexa
