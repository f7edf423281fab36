#pragma once
// Finds the broker's open port before a connect: every port of the list is tried at once and the
// first in list order whose connect succeeded is used, else the caller's port. The result is
// cached until the manager clears it before its next attempt, so the real-time connection reuses
// what the request connection found. Each run owns its probe sockets and closes them before it
// returns, so nothing of one run outlives it. Runs on the caller's thread and pumps its messages.
#include <string>
#include <vector>

namespace vexa {

class PortProber {
public:
    // `address` is dotted; `timeoutMs` bounds the whole run.
    static int Probe(const std::string& address, int callerPort, const std::vector<int>& ports, int timeoutMs);
    static void ClearCache();
    static int Cached();  // -1 when nothing is cached
};

}  // namespace vexa
