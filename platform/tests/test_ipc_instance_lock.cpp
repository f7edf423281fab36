// Single-instance locks between processes: freed when the holder dies however it dies, naming the
// holder while held (to a second instance, and to a process that only asks without taking it),
// never inherited by a started program, and named by plain file names only.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include <unistd.h>

#include "IpcTestSupport.h"
#include "platform/ipc/InstanceLock.h"
#include "platform/os/RuntimeFolder.h"
#include "platform/process/ProcessControl.h"

using namespace ovp;
using namespace std::chrono_literals;

namespace {

// Takes a lock in one place and asks for it from another, checking who gets it and which pid is
// reported. The other side is either this process or a helper program started with the lock's
// name. The runtime folder is switched by this initialiser, which runs before the test bodies, so
// they can read XDG_RUNTIME_DIR and build paths below RuntimeFolder(). A lock lives in
// "locks/<name>.lock" there and holds its owner's pid as text.
const bool kPrivateLockFolder = ovtest::UsePrivateRuntimeFolder();

TEST(InstanceLock, AHolderKilledWithSigkillLeavesTheLockFreeForTheNextOne)
{
    const std::string name = "OVE1_ByGraywell";
    const auto ready = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) / "holder-ready";
    pid_t holder = StartProgram(ovtest::HelperPath("ipc_lockholder"), {name, ready.string()});
    ASSERT_NE(holder, 0);
    // Without this wait the test could take the lock before the helper does, and the helper would
    // then be the one refused.
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         !std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(10ms);
    {
        auto second = InstanceLock::TryAcquire(name);
        ASSERT_FALSE(second.held());
        EXPECT_EQ(second.holderPid(), holder) << "the second instance does not learn who holds the lock";
    }
    // Asked without taking it, the lock names its holder too.
    EXPECT_EQ(InstanceLock::Holder(name), holder);

    ASSERT_TRUE(TerminateProcess(holder));
    int code = 0;
    ASSERT_TRUE(WaitForProcess(holder, 10s, &code));
    // 137 stands for death by signal 9, so the holder had no chance to run any cleanup of its own.
    EXPECT_EQ(code, 128 + 9);
    EXPECT_EQ(InstanceLock::Holder(name), 0) << "the file stays, the lock went with its holder";

    auto next = InstanceLock::TryAcquire(name);
    EXPECT_TRUE(next.held());
    EXPECT_EQ(InstanceLock::Holder(name), ::getpid());
    EXPECT_EQ(InstanceLock::Holder("never taken"), 0);
    // And now the other way round: a new process finds it taken.
    pid_t late = StartProgram(ovtest::HelperPath("ipc_lockholder"), {name});
    ASSERT_NE(late, 0);
    ASSERT_TRUE(WaitForProcess(late, 20s, &code));
    // The lock in `next` is still in scope here, so the helper is refused and ends by itself with
    // 3.
    EXPECT_EQ(code, 3);
}

TEST(InstanceLock, ASecondLockInTheSameProcessNamesThisProcessUntilTheFirstIsReleased)
{
    auto first = InstanceLock::TryAcquire("OV2");
    ASSERT_TRUE(first.held());
    auto second = InstanceLock::TryAcquire("OV2");
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.holderPid(), ::getpid());
    // The temporary gives its lock up at the end of the statement; another name does not collide
    // with "OV2".
    EXPECT_TRUE(InstanceLock::TryAcquire("OV2 other").held());
    first.release();
    EXPECT_TRUE(InstanceLock::TryAcquire("OV2").held());
}

TEST(InstanceLock, ANewHolderLeavesOnlyItsOwnPidWhereALongerOneWas)
{
    const auto file = RuntimeFolder() / "locks" / "Leftover.lock";
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream old(file, std::ios::trunc);
        // Ten digits, longer than a Linux pid. Writing "4242\n" over them without truncating would
        // leave "4242\n83600\n".
        old << "2147483600\n";
    }
    auto lock = InstanceLock::TryAcquire("Leftover");
    ASSERT_TRUE(lock.held());
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, std::to_string(::getpid()) + "\n");
}

TEST(InstanceLock, AStartedProgramDoesNotInheritTheLock)
{
    auto lock = InstanceLock::TryAcquire("launcher");
    ASSERT_TRUE(lock.held());
    pid_t child = StartProgram(ovtest::HelperPath("ipc_sleeper"), {});
    ASSERT_NE(child, 0);
    // Released while the child is still there: a lock handle it had inherited would make the next
    // attempt fail.
    lock.release();
    EXPECT_TRUE(InstanceLock::TryAcquire("launcher").held()) << "the child keeps the lock alive";
    TerminateProcess(child);
    WaitForProcess(child, 10s);
}

TEST(InstanceLock, NamesArePlainFileNames)
{
    // The length limit lies between 200 and 201 bytes. The last name needs its explicit length of
    // 10, since a plain literal would end at the zero byte and become the acceptable "nul".
    struct Case {
        std::string name;
        bool accepted;
    } cases[] = {
        {"OVE1_ByGraywell", true},
        {"오르반트레이더", true},
        {std::string(200, 'a'), true},
        {std::string(201, 'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"../escape", false},
        {std::string("nul\0inside", 10), false},
    };
    for (const auto& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(InstanceLock::TryAcquire(c.name)) << c.name;
        } else {
            EXPECT_THROW(InstanceLock::TryAcquire(c.name), std::invalid_argument) << c.name;
        }
    }
}

}  // namespace
