#pragma once
// The scheduler's slice of a thread on a quote's road to the screen: the relay's reader, the GUI
// thread and the workers that pass the feed on each wake for a moment in every frame. Linux gives a
// normal thread a slice of about 3 ms; a process that keeps a core busy may then run out its slice
// before such a thread gets the core, and a frame's feed misses the frame's paint by a whole frame.
// A thread that asks for a short slice (sched_setattr's runtime for a normal thread, Linux 6.12 and
// later) preempts the longer slice of a busy thread when it wakes; what share of the processor it
// gets stays what its nice value gives it. Kernels before that take the request and keep their own
// timing. Threads and programs the thread starts begin with the kernel's default again (reset on
// fork). A thread its user put under another policy (real-time, deadline, idle) keeps it.
#include <chrono>

namespace ovp {

// The shortest slice the kernel grants. Under a process that keeps one of two cores busy, 0.3 ms
// still left a frame's feed a frame late now and then; 0.1 ms did not.
inline constexpr std::chrono::microseconds kShortSlice{100};

// Asks for kShortSlice for the calling thread; false when the kernel refused the request.
bool AskShortSlices();
// The calling thread's slice as the kernel reports it; zero when it reports none.
std::chrono::microseconds ThreadSlice();

}  // namespace ovp
