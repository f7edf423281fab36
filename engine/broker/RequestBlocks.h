#pragma once
// The fixed-width input blocks of the broker requests the engine makes, and the check every order
// packet passes before a block is built. A block starts all blanks; fields are written with
// FormatTrField. Pure functions, any thread.
#include <optional>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"

namespace ove {

// What the login and account submits gave: the broker user ID, the account and its password.
struct BrokerAccount {
    std::string userId;
    std::string account;
    std::string password;
};

namespace blocks {

std::string T0167(const BrokerAccount& a);
std::string T0424(const BrokerAccount& a, std::string_view next);
// filter '1' orders of the day, '2' unexecuted orders.
std::string T0425(const BrokerAccount& a, char filter, std::string_view next);
std::string CSPAQ12200(const BrokerAccount& a);
std::string CSPAT00600(const BrokerAccount& a, const ov::EnginePacket& order, bool buy);
std::string CSPAT00700(const BrokerAccount& a, const ov::EnginePacket& order);
std::string CSPAT00800(const BrokerAccount& a, const ov::EnginePacket& order);
std::string CSPAQ00600(const BrokerAccount& a, const ov::EnginePacket& order);
std::string CSPBQ00200(const BrokerAccount& a, const ov::EnginePacket& order, std::string_view media);
std::string T1101(std::string_view code);

// Orders (kind 1006, IDX 1-4 and 8) are checked before anything is sent: numeric tags are digits
// once thousands commas are removed, the quantity of an order is positive, and every value fits
// its field. The reason in the engine's words, or nothing when the packet may go.
std::optional<std::string> ValidateOrder(const ov::EnginePacket& order);

}  // namespace blocks
}  // namespace ove
