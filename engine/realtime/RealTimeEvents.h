#pragma once
// The broker library's real-time records at the engine's frame: the account's order events
// (accepted, filled, modified, cancelled, rejected) become rule-free event packets for the user
// interface, fills also execution reports for the relay server, and the trade feeds of watched
// stocks update their quote snapshots and the holdings' hold lines. Records of other feeds are
// received and ignored.
//
// Records arrive by a blocking send on the main thread and are valid only during the call; every
// field is read inside the record's length, so a short record reads its missing fields as 0 or
// empty. The engine mutex is held for the whole record: the timer thread's checks read the same
// trade log and quotes.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"
#include "engine/records/AccountRecords.h"
#include "platform/window/Hwnd.h"

namespace vexa {
struct RealDataBlock;
}

namespace ove {

class CStrategyManager;
class EngineHost;
class PacketDispatcher;
class ReplyBlock;

class RealTimeEvents {
public:
    static constexpr ovp::UINT WM_HNX_REALDATA = 1028;

    RealTimeEvents(EngineHost& host, CStrategyManager& manager, PacketDispatcher& dispatcher,
                   std::recursive_mutex& engineMutex);

    // The message's lParam: the library's record, or null.
    void OnRealData(const vexa::RealDataBlock* record);
    // One record by its feed code and data block.
    void OnRecord(std::string_view feed, std::string_view data);

    // The fill record's line (the stock's name is not in the record).
    static CCheData ReadFill(const ReplyBlock& b);
    // The names of the order-type and credit-type codes; empty for other codes.
    static std::string OrderTypeName(std::string_view code);
    static std::string CreditTypeName(std::string_view code);

private:
    void OnAccepted(const ReplyBlock& b);
    void OnFilled(const ReplyBlock& b);
    void OnChanged(std::string_view feed, std::string_view data);
    void OnTrade(const ReplyBlock& b);

    EngineHost& host_;
    CStrategyManager& manager_;
    PacketDispatcher& dispatcher_;
    std::recursive_mutex& engineMutex_;
};

}  // namespace ove
