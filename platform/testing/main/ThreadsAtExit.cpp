/*
 * Registers an exit handler that polls the names of this process's threads every millisecond until
 * none of Qt's is left or the deadline passes.
 */
#include "platform/testing/main/ThreadsAtExit.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace ovp::test {
namespace {

// Qt names its threads; the kernel keeps the first 15 bytes of a name.
bool QtThreadLeft()
{
    // A folder that cannot be opened gives no entries instead of throwing, so exit is not delayed.
    std::error_code e;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", e)) {
        std::string name;
        // A thread gone since the listing leaves the name empty, which matches neither.
        std::getline(std::ifstream(task.path() / "comm"), name);
        // Both literals are exactly 15 bytes, so a longer name cut by the kernel still compares
        // equal.
        if (name == "Thread (pooled)" || name == "QDBusConnection")
            return true;
    }
    return false;
}

}  // namespace

void WaitAtExitForQtsThreadsToLeave()
{
    std::atexit([] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (QtThreadLeft() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

}  // namespace ovp::test
