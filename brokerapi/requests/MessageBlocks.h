#pragma once
// The message blocks the library has handed out and not yet had back. A block remembers whether
// it stands for a request in a slot (a server's system error does; a local error never does) and
// that slot's generation, so its release frees the slot only while that same request holds it.
// Pointers the store does not know are ignored. Manager's thread only; no lock.
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "brokerapi/base/HnxRecords.h"

namespace vexa {

struct MessageHolder {
    TrMessageBlock block{};  // first member: the caller's pointer is the holder's
    std::unique_ptr<char[]> text;
    bool holdsSlot = false;
    std::uint64_t slotGeneration = 0;
};

class MessageBlocks {
public:
    // `code` is cut or blank-padded to 5 characters.
    TrMessageBlock* Make(int requestId, int systemError, std::string_view code, std::string_view text, bool holdsSlot,
                         std::uint64_t slotGeneration);
    // Hands the holder back for freeing; null for a pointer this store did not hand out.
    std::unique_ptr<MessageHolder> Take(const TrMessageBlock* block);
    std::size_t size() const { return live_.size(); }
    void Clear() { live_.clear(); }

private:
    std::unordered_map<const TrMessageBlock*, std::unique_ptr<MessageHolder>> live_;
};

}  // namespace vexa
