/*
 * Builds message blocks for the caller and keeps ownership of them until they come back. Make
 * returns a raw pointer that is also the key in the live map, and Take uses that key to move the
 * holder out again.
 */
#include "brokerapi/requests/MessageBlocks.h"

#include <cstring>

namespace vexa {

TrMessageBlock* MessageBlocks::Make(int requestId, int systemError, std::string_view code, std::string_view text,
                                    bool holdsSlot, std::uint64_t slotGeneration)
{
    auto h = std::make_unique<MessageHolder>();
    h->block.requestId = requestId;
    h->block.systemError = systemError;
    std::memset(h->block.code, ' ', 5);
    std::memcpy(h->block.code, code.data(), std::min<std::size_t>(code.size(), 5));
    h->block.code[5] = '\0';
    h->block.textLength = std::int32_t(text.size());
    if (!text.empty()) {
        h->text = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(h->text.get(), text.data(), text.size());
        h->text[text.size()] = '\0';
        h->block.text = h->text.get();
    }
    h->holdsSlot = holdsSlot;
    h->slotGeneration = slotGeneration;
    // The address is read before the holder moves into the map; it stays valid because only the
    // owning pointer moves, not the heap object.
    TrMessageBlock* p = &h->block;
    live_.emplace(p, std::move(h));
    return p;
}

std::unique_ptr<MessageHolder> MessageBlocks::Take(const TrMessageBlock* block)
{
    // The pointer is only compared, never followed, so an unknown one or a second release simply
    // gives null.
    auto it = live_.find(block);
    if (it == live_.end())
        return nullptr;
    auto h = std::move(it->second);
    live_.erase(it);
    return h;
}

}  // namespace vexa
