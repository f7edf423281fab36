/*
 * Picks one adapter's hardware address as 12 hex digits and stores it for the login.
 * ChooseAdapterAddress sorts the candidates into lists by kind and by whether they carry the
 * connection, then takes the first entry of the best list that has one. QueryMacAddress feeds it
 * the system's table and the session's local address.
 */
#include "brokerapi/login/AdapterAddress.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/login/LoginIni.h"
#include "brokerapi/requests/LoginSession.h"

namespace vexa {

std::string ChooseAdapterAddress(const std::vector<ovp::NetworkAdapter>& adapters, const std::string& localAddress)
{
    // A connected adapter enters two lists, its general one and its Conn one, so the general lists
    // still serve when no address matches localAddress.
    std::vector<std::string> wired, wireless, wiredConn, wirelessConn;
    std::string zeros;
    for (const auto& a : adapters) {
        if (a.hardwareAddress.size() < 6)
            continue;
        char text[13];
        const auto& h = a.hardwareAddress;
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", h[0], h[1], h[2], h[3], h[4], h[5]);
        // Kept out of the four lists, so it can win only when they are all empty; of several such
        // addresses the last one seen stays.
        if (std::string_view(text).substr(0, 6) == "000000") {
            zeros = text;
            continue;
        }
        (a.wireless ? wireless : wired).push_back(text);
        if (!a.ipv4.empty() && a.ipv4 == localAddress)
            (a.wireless ? wirelessConn : wiredConn).push_back(text);
    }
    auto sorted = [](std::vector<std::string>& v) {
        std::sort(v.begin(), v.end(),
                  [](const std::string& x, const std::string& y) { return strcasecmp(x.c_str(), y.c_str()) < 0; });
    };
    for (auto* v : {&wired, &wireless, &wiredConn, &wirelessConn})
        sorted(*v);
    if (!wiredConn.empty())
        return wiredConn.front();
    if (!wirelessConn.empty())
        return wirelessConn.front();
    if (!wired.empty())
        return wired.front();
    if (!wireless.empty())
        return wireless.front();
    return zeros.empty() ? "000000000000" : zeros;
}

void QueryMacAddress(const SessionInfo& session, LoginSession& login)
{
    const auto adapters = ovp::CurrentSystemInfo().adapters();
    if (!adapters)
        return;
    const std::string chosen = ChooseAdapterAddress(*adapters, session.localAddress);
    login.adapterAddress = chosen;
    LoginIni::WriteMacAddress(session.libraryFolder, chosen);
}

}  // namespace vexa
