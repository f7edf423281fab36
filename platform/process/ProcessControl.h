#pragma once
// Starting and ending programs, in place of CreateProcess, TerminateProcess and the process
// snapshot. A program starts by absolute path with an argument vector, never through a shell or
// PATH. Ending, by pid or by name, reaches only this user's processes, and a name matches the
// executable's file name exactly ("OVE1" is never "MOVE1"). Programs started here are reaped here,
// so none stays a zombie. Any thread; WaitForProcess blocks up to its time-out.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

namespace ovp {

// Starts the program (an absolute path) with the arguments after argv[0], which is the program
// path; it inherits the environment, the working folder and the standard streams (descriptors 0
// to 2), no other descriptor. Returns its pid, or 0 with *error set.
pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   std::error_code* error = nullptr);
// The same with "NAME=value" entries added to the inherited environment (replacing variables of
// the same name): how a secret such as a per-run token reaches a child without showing in its
// command line.
pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnvironment, std::error_code* error = nullptr);
// Starts a command-line text split by SplitCommandLine; its first token must be an absolute path.
pid_t StartCommandLine(std::string_view commandLine, std::error_code* error = nullptr);

// True while the process exists and has not ended (an unreaped ended process counts as ended).
bool IsProcessAlive(pid_t pid);
// What tells this process from a later one that reuses its pid: its start time (in clock ticks
// since boot, plus one); 0 when no such process exists.
std::uint64_t ProcessStartTime(pid_t pid);
// Waits until the process ends or the time-out passes (negative: no limit); true when it ended.
// *exitCode takes the exit status of a program started here (128 + signal when a signal ended
// it), and -1 for other processes, whose status is not ours to know.
bool WaitForProcess(pid_t pid, std::chrono::milliseconds timeout, int* exitCode = nullptr);
// Kills the process (SIGKILL, as TerminateProcess does) when it belongs to this user. False when it
// does not exist, belongs to another user, or is this process.
bool TerminateProcess(pid_t pid);

// Processes of this user (real and effective user id) whose executable's file name is exactly
// exeName, this process excluded.
std::vector<pid_t> FindProcessesByName(std::string_view exeName);
// Processes of this user whose parent is `parent`, as the system shows them now (a process whose
// parent ends is handed to another: ask before ending the parent).
std::vector<pid_t> ChildProcesses(pid_t parent);
// Kills every process that FindProcessesByName returns; returns how many were killed.
int EndProcessesByName(std::string_view exeName);

}  // namespace ovp
