#pragma once
// The GUI thread waiting for what the engine link's sending thread does (the engine saving its
// settings before the program reads them, the engine closing with the program): the windows go
// on painting and the timers run meanwhile, the user's input waits until it is done.
#include <chrono>
#include <future>

namespace ovui {

// True when `done` became ready within `limit`.
bool WaitPainting(const std::future<void>& done, std::chrono::milliseconds limit);

}  // namespace ovui
