#pragma once
// What ovsim's broker was asked: the requests of one TR code on the request connection.
#include <string>

#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"

namespace ove::test {

inline int RequestsOf(const SimBrokerServer& sim, const std::string& code)
{
    int n = 0;
    for (const auto& m : sim.Messages())
        if (m.channel == 0 && m.type == 'E')
            n += SimTrRequest::Parse(m.payload).code == code;
    return n;
}

}  // namespace ove::test
