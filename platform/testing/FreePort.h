#pragma once
// A loopback port nothing listens on now, for a peer a test or benchmark starts on ports of its own.
#include <unistd.h>

#include "platform/testing/LoopbackListener.h"

namespace ovp::test {

inline int FreeLoopbackPort()
{
    int port = 0;
    ::close(BindLoopback(&port));
    return port;
}

}  // namespace ovp::test
