// The relay packets' text as ovsim reads and writes it: "<PKT><GBN>kind</GBN><TAG>value</TAG>...</PKT>".
#pragma once

#include <optional>
#include <string>

namespace simpacket {

// The text between the first "<tag>" and the following "</tag>"; none when absent.
std::optional<std::string> Tag(const std::string& text, const std::string& tag);
// The packet's kind (GBN); 0 without one.
int Kind(const std::string& text);
// "<tag>value</tag>".
std::string Element(const std::string& tag, const std::string& value);
// The local time as the packets carry it, YYYYMMDDHHMMSS.
std::string Now();

}  // namespace simpacket
