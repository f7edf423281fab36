// A tag's value in a relay packet's text for the relay tests, empty when the packet has none.
#pragma once

#include <string>

#include "sim/relay/RelayServer.h"

inline std::string Tag(const std::string& text, const char* tag)
{
    return RelayServer::Tag(text, tag).value_or("");
}
