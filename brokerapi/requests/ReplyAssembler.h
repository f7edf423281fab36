#pragma once
// Puts the reply frames of the request connection ('E' data in first, middle and last fragments,
// 'F' end, 'P' message, 'Q' system error) together into reply and message blocks and hands them
// to the requesting window; frees what cannot be delivered. Frames too short for what they claim
// to carry are dropped whole, never read past their end. Also the two releases the caller calls.
// Manager's thread only; no lock.
#include <functional>

#include "brokerapi/requests/MessageBlocks.h"
#include "brokerapi/requests/RequestSlots.h"

namespace vexa {

class ReplyAssembler {
public:
    // Posts a reply kind (HNX_REPLY_*) with its lParam to a window; false when it could not.
    using Deliver = std::function<bool(ovp::Hwnd window, int kind, ovp::LPARAM lParam)>;

    ReplyAssembler(RequestSlots& slots, MessageBlocks& messages, Deliver deliver);

    // One received frame without start and end bytes: length, flags, id, type, payload.
    void OnPacket(ByteView inner);
    // HNX_ReleaseRequestData.
    void ReleaseRequest(int id) { slots_.Release(id); }
    // HNX_ReleaseMessageData: a system error of a request still in its slot frees that request.
    void ReleaseMessage(const TrMessageBlock* block);

private:
    void OnData(int id, ByteView inner);
    bool StartBlock(int id, ByteView inner, int fragment);
    void OnMessage(int id, char type, ByteView inner);
    // A reply past RequestSlots::kMaxReplyBytes: dropped, and the request ends with a system error.
    void Overflow(int id);

    RequestSlots& slots_;
    MessageBlocks& messages_;
    Deliver deliver_;
};

}  // namespace vexa
