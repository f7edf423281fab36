#pragma once
// The engine's lines in the log, each opened by the program's name ("OVE1: ..."). Any thread.
#include "platform/log/Log.h"

namespace ove {

inline constexpr ovp::log::Source kLog{"OVE1"};

}  // namespace ove
