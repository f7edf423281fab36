/*
 * Turns received frames into blocks posted to the window that made the request. OnPacket finds the
 * slot by the frame's id and passes data to OnData and messages to OnMessage. StartBlock reads the
 * headers and opens a block, and later fragments append to the newest one. The slot's state
 * carries the progress between frames. A posted block stays owned by its slot or by the message
 * store until released; if posting fails, it is freed at once.
 */
#include "brokerapi/requests/ReplyAssembler.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "brokerapi/base/ApiErrors.h"
#include "platform/clock/Clock.h"
#include "platform/window/Window.h"

namespace vexa {
namespace {

// Offsets in the inner frame: 2 length bytes, flags, id, type, then the TR header from byte 5.
constexpr std::size_t kTrHeaderAt = 5;
constexpr std::size_t kKindHeaderAt = 21;

// Order code CSPAT00601 is turned into CSPAT00600 in place, so blocks carry the latter.
void RenameOrder(char (&code)[11])
{
    if (std::strcmp(code, "CSPAT00601") == 0)
        code[9] = '0';
}

}  // namespace

ReplyAssembler::ReplyAssembler(RequestSlots& slots, MessageBlocks& messages, Deliver deliver)
    : slots_(slots), messages_(messages), deliver_(std::move(deliver))
{}

void ReplyAssembler::OnPacket(ByteView inner)
{
    if (inner.size() < 5)
        return;
    // One byte gives 0 to 255, which matches the 256 slots, so the index needs no range check.
    const int id = inner[3];
    RequestSlot& slot = slots_[id];
    if (slot.state == RequestSlot::kFree)
        return;
    RenameOrder(slot.trCode);
    switch (char(inner[4])) {
    case 'E':
        // After an overflow only data is dropped; the end frame and messages still get through, so
        // the slot can be freed.
        if (slot.state != RequestSlot::kFailed)
            OnData(id, inner);
        break;
    case 'F':
        // The window is told to release the id itself; the slot is freed here only when it cannot
        // be told.
        if (!(ovp::IsWindow(slot.window) && deliver_(slot.window, HNX_REPLY_RELEASE, ovp::LPARAM(id))))
            slots_.Release(id);
        break;
    case 'P':
    case 'Q':
        OnMessage(id, char(inner[4]), inner);
        break;
    default:
        break;
    }
}

// Checks lengths before it changes the slot, then copies the header values into the slot and from
// there into a new block. On false no block was added; after an overflow the state is already
// kFailed, so callers must leave it alone.
bool ReplyAssembler::StartBlock(int id, ByteView inner, int fragment)
{
    const std::size_t n = inner.size();
    if (n < kKindHeaderAt)
        return false;
    // The kind header length is big-endian: bytes 0x00 and 0x7C give 124, so the frame needs at
    // least 21 + 124 = 145 bytes, and 16 more when a block name follows.
    const std::size_t k = (std::size_t(inner[13]) << 8) | inner[14];
    const char kind = char(inner[12]);
    const bool named = kind == 'A' || kind == '\0';
    if (n < kKindHeaderAt + k + (named ? 16 : 0))
        return false;
    RequestSlot& slot = slots_[id];
    // A reply of more blocks than the slot can list loses the extra blocks, never the list.
    if (slot.blocks.size() >= RequestSlots::kMaxBlocks)
        return false;

    std::memset(slot.trCode, 0, sizeof slot.trCode);
    std::memcpy(slot.trCode, &inner[6], 5);
    // The code is five characters, or ten when these bytes hold a second half.
    if (inner[20] != ' ' && inner[15] != ' ' && inner[15] != '#')
        std::memcpy(slot.trCode + 5, &inner[15], 5);
    RenameOrder(slot.trCode);

    const std::uint8_t* kh = inner.data() + kKindHeaderAt;
    auto setKey = [&](std::size_t at) {
        std::memcpy(slot.continuationKey, kh + at, 18);
        slot.continuationKey[18] = '\0';
    };
    auto setUserData = [&](std::size_t at) {
        std::memset(slot.userData, 0, sizeof slot.userData);
        std::memcpy(slot.userData, kh + at, 26);
    };
    if (k > 0) {
        // Only fields the kind header really holds are read.
        switch (kind) {
        // Each bound is offset plus width: the key ends at 62 + 18 = 80 and the user data at 98 +
        // 26 = 124. Fields a shorter header lacks keep the slot's earlier values.
        case 'B':
            if (k > 61)
                slot.continuationFlag = char(kh[61]);
            if (k >= 80)
                setKey(62);
            if (k >= 124)
                setUserData(98);
            break;
        case 'D':
            // A K at byte 23 marks the longer layout with flag and key; otherwise that byte is
            // itself the flag.
            if (k > 23 && (kh[23] == 'K' || kh[23] == 'k')) {
                if (k > 59)
                    slot.continuationFlag = char(kh[59]);
                if (k >= 78)
                    setKey(60);
            } else if (k > 23) {
                slot.continuationFlag = char(kh[23]);
            }
            if (k >= 122)
                setUserData(96);
            break;
        case 'A':
        case 'C':
            slot.continuationFlag = char(kh[0]);
            break;
        default:
            if (fragment == 1)
                slot.continuationFlag = '0';
            break;
        }
    } else if (slot.blocks.empty()) {
        // Without a kind header only the request's first block resets the flag; later blocks
        // inherit it.
        slot.continuationFlag = '0';
    }

    auto h = std::make_unique<ReplyHolder>();
    TrReplyBlock& b = h->block;
    b.requestId = id;
    std::memcpy(b.trCode, slot.trCode, sizeof b.trCode);
    b.continuationFlag = slot.continuationFlag;
    std::memcpy(b.continuationKey, slot.continuationKey, sizeof b.continuationKey);
    std::memcpy(b.userData, slot.userData, sizeof b.userData);
    std::size_t start = kKindHeaderAt + k;
    if (named) {
        std::memcpy(b.blockName, inner.data() + start, 16);
        start += 16;
    }
    if (fragment == 1)
        b.form = kind == 'A' ? 1 : 2;
    else
        b.form = inner[kTrHeaderAt] == ' ' ? 2 : 1;
    if (!h->Append(inner.subspan(start))) {
        Overflow(id);
        return false;
    }
    // The list holds pointers, so blocks already posted keep their address when it grows.
    slot.blocks.push_back(std::move(h));
    return true;
}

void ReplyAssembler::Overflow(int id)
{
    // The caller hears of it as of any system error of its request; the slot is freed when the
    // caller releases that message.
    RequestSlot& slot = slots_[id];
    slot.blocks.clear();
    slot.state = RequestSlot::kFailed;
    constexpr int kNoMemory = -20;
    char code[8];
    // Gives "  -20", exactly the five characters a message code holds.
    std::snprintf(code, sizeof code, "%5d", kNoMemory);
    TrMessageBlock* b = messages_.Make(id, 1, code, ApiErrors::Text(kNoMemory), true, slot.generation);
    if (!(ovp::IsWindow(slot.window) && deliver_(slot.window, HNX_REPLY_SYSERROR, reinterpret_cast<ovp::LPARAM>(b))))
        ReleaseMessage(b);
}

void ReplyAssembler::OnData(int id, ByteView inner)
{
    if (inner.size() < 6)
        return;
    RequestSlot& slot = slots_[id];
    // The low three bits tell the fragment: 1 first, 2 middle, 3 last. Middle fragments without an
    // open block are dropped.
    switch (inner[2] & 0x07) {
    case 1:
        if (StartBlock(id, inner, 1))
            slot.state = RequestSlot::kFirst;
        return;
    case 2:
        if ((slot.state == RequestSlot::kFirst || slot.state == RequestSlot::kMiddle) && !slot.blocks.empty()) {
            if (!slot.blocks.back()->Append(inner.subspan(kTrHeaderAt)))
                return Overflow(id);
            slot.state = RequestSlot::kMiddle;
        }
        return;
    case 3: {
        // In kSent no block is open, so this frame is a whole reply with its own headers.
        // Otherwise it continues the open block, and its data starts right at byte 5.
        if (slot.state == RequestSlot::kSent || slot.blocks.empty()) {
            if (!StartBlock(id, inner, 3))
                return;
        } else if (!slot.blocks.back()->Append(inner.subspan(kTrHeaderAt))) {
            return Overflow(id);
        }
        slot.state = RequestSlot::kLast;
        TrReplyBlock& b = slot.blocks.back()->block;
        b.elapsedMs = std::int32_t(ovp::TickMs() - slot.sendTick);
        // Back in kSent, the slot stays busy and can take another block for the same request.
        if (ovp::IsWindow(slot.window) && deliver_(slot.window, HNX_REPLY_DATA, reinterpret_cast<ovp::LPARAM>(&b)))
            slot.state = RequestSlot::kSent;
        else
            slots_.Release(id);
        return;
    }
    default:
        return;
    }
}

void ReplyAssembler::OnMessage(int id, char type, ByteView inner)
{
    const ByteView payload = inner.subspan(kTrHeaderAt);
    // The first five payload bytes are the code and the rest is the text, which may be empty.
    if (payload.size() < 5)
        return;
    const std::string_view code(reinterpret_cast<const char*>(payload.data()), 5);
    const std::string_view text(reinterpret_cast<const char*>(payload.data()) + 5, payload.size() - 5);
    RequestSlot& slot = slots_[id];
    const bool systemError = type == 'Q';
    // Only a system error holds the slot; releasing an ordinary message leaves the request
    // running.
    TrMessageBlock* b = messages_.Make(id, systemError ? 1 : 0, code, text, systemError, slot.generation);
    if (!(ovp::IsWindow(slot.window) && deliver_(slot.window, systemError ? HNX_REPLY_SYSERROR : HNX_REPLY_MESSAGE,
                                                 reinterpret_cast<ovp::LPARAM>(b))))
        ReleaseMessage(b);
}

void ReplyAssembler::ReleaseMessage(const TrMessageBlock* block)
{
    auto h = messages_.Take(block);
    if (!h)
        return;
    const int id = h->block.requestId;
    // Release keeps the generation, so the state is tested as well. If slot 7 was taken again and
    // went from generation 3 to 4, a late release of a message from 3 frees the message but not
    // the slot.
    if (h->block.systemError == 1 && h->holdsSlot && id >= 0 && id < RequestSlots::kCount &&
        slots_[id].state != RequestSlot::kFree && slots_[id].generation == h->slotGeneration)
        slots_.Release(id);
}

}  // namespace vexa
