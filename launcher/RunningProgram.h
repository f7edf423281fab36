#pragma once
// The user-interface program this launcher would start may run already: a second copy would ask
// to end the first, and with it the engine that the first runs. A launcher that finds it running
// asks its main window to come to the front and starts nothing. Any thread.
#include <filesystem>

#include <sys/types.h>

namespace ov2run {

// The pid of the running user-interface program, 0 when none runs: the holder of its
// single-instance lock, else a process of the folder's program file that has not taken the lock
// yet (another launcher started it a moment ago).
pid_t RunningProgram(const std::filesystem::path& programFolder);
// Asks the main window of that process, when it shows one yet, to come to the front; false when
// it shows none (a program that is still starting comes to the front by itself).
bool BringToFront(pid_t program);

}  // namespace ov2run
