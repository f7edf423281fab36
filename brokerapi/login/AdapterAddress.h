#pragma once
// The hardware address the login reports: the adapter that carries the request connection when
// there is one (wired before wireless), else the first wired, then wireless adapter, in
// ascending order of their 12-digit texts; addresses beginning with six zeros only as a last
// resort, and "000000000000" when nothing has a 6-byte address. Manager's thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/sysinfo/SystemInfo.h"

namespace vexa {

struct SessionInfo;
struct LoginSession;

// The choice over an adapter table, given the connection's local address "%d.%d.%d.%d".
std::string ChooseAdapterAddress(const std::vector<ovp::NetworkAdapter>& adapters, const std::string& localAddress);

// Reads the system's adapter table, keeps the choice in the login session and writes it to
// Login.ini [LOGIN] MACAddr. Without an adapter table nothing changes.
void QueryMacAddress(const SessionInfo& session, LoginSession& login);

}  // namespace vexa
