// The order book's write into the stock master: the base price and limits it computed from a
// snapshot's quote replace the master's, so the pickers and the order checks use the same ones.
#include <algorithm>

#include "ui/core/hub/CDataHub.h"

namespace ovui {

CDataHub::PacketPtr CDataHub::SetBasePrice(std::u16string_view code, int base, int upper, int lower)
{
    // The dispatch thread reads the master without data_ while it holds packetMutex_ (a new master
    // is built aside), so a writer from another thread takes that lock first, as it does.
    std::lock_guard one(packetMutex_);
    std::unique_lock l(data_);
    const auto it = stocks_.find(code);
    if (it == stocks_.end())
        return nullptr;
    if (base <= 0)
        return it->second;
    auto entry = std::make_shared<ov::Packet>(*it->second);
    entry->SetTagInt64("KPRC", base);
    entry->SetTagInt64("UPLMTPRICE", upper);
    entry->SetTagInt64("DNLMTPRICE", lower);
    PacketPtr held = it->second;
    it->second = entry;
    // The name order holds the same entry; its name, and so its place, is unchanged.
    const auto byName = std::find(stocksByName_.begin(), stocksByName_.end(), held);
    if (byName != stocksByName_.end())
        *byName = entry;
    l.unlock();
    return entry;
}

}  // namespace ovui
