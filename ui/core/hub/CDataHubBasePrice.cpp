// The order book's write into the stock master: the base price and limits it computed from a
// snapshot's quote replace the master's, so the pickers and the order checks use the same ones.
#include "ui/core/hub/CDataHub.h"

namespace ovui {

CDataHub::PacketPtr CDataHub::SetBasePrice(std::u16string_view code, int base, int upper, int lower)
{
    // The dispatch thread reads the master without data_ while it holds packetMutex_ (a new master
    // is built aside), so a writer from another thread takes that lock first, as it does.
    std::lock_guard one(packetMutex_);
    std::unique_lock l(data_);
    const PacketPtr held = master_.Find(code);
    if (!held || base <= 0)
        return held;
    auto entry = std::make_shared<ov::Packet>(*held);
    entry->SetTagInt64("KPRC", base);
    entry->SetTagInt64("UPLMTPRICE", upper);
    entry->SetTagInt64("DNLMTPRICE", lower);
    master_.Replace(code, entry);
    l.unlock();
    return entry;
}

}  // namespace ovui
