// The order book's base price stored in the stock master, so the pickers and the order checks use
// the base and limits the book shows.
#include "ui/core/hub/CDataHub.h"

namespace ovui {

bool CDataHub::ReplaceStock(std::u16string_view code, const PacketPtr& held, PacketPtr entry)
{
    // The dispatch thread reads the master without data_ while it holds packetMutex_ (a new master
    // is built aside), so a writer from another thread takes that lock first, as it does.
    std::lock_guard one(packetMutex_);
    std::unique_lock l(data_);
    if (!held || !entry || master_.Find(code) != held)
        return false;
    master_.Replace(code, std::move(entry));
    return true;
}

}  // namespace ovui
