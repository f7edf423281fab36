// Starting and ending programs: command lines split as Windows splits them and never given to a
// shell, exit codes, liveness, and ending by exact name for this user's processes only.
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "IpcTestSupport.h"
#include "platform/process/CommandLine.h"
#include "platform/process/ProcessControl.h"
#include "platform/process/ProgramFolder.h"

using namespace ovp;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Checks how command lines are split, programs started and waited for, processes found and ended
// by name, and module folders worked out. The start tests run a real child and hand its pid to the
// wait, liveness and terminate calls, which must agree about its end. The by-name tests share a
// fixture that runs copies of one helper under names built from this process's pid, then kills and
// waits for them before it removes their folder. The folder test reads OV_BIN_DIR from the
// environment.
TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    using Args = std::vector<std::string>;
    // The first expected item is the program itself. As a worked case, the characters a\\"b c"
    // hold two backslashes before a quote: they give one backslash, the quote opens a group, the
    // space inside it is kept, and the argument is a\b c.
    struct Case {
        std::string line;
        Args expected;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"/opt/ov/OVE1 127.0.0.1 7001 12345 0", {"/opt/ov/OVE1", "127.0.0.1", "7001", "12345", "0"}},
        {"  /opt/ov/OVE1\t a  b ", {"/opt/ov/OVE1", "a", "b"}},
        {"\"/opt/my ov/OVE1\" x", {"/opt/my ov/OVE1", "x"}},
        {"C:\\ov\\OVE1.exe \"a b\" c", {"C:\\ov\\OVE1.exe", "a b", "c"}},  // the program keeps its backslashes
        {"p \"\"", {"p", ""}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p a\\\\b", {"p", "a\\\\b"}},        // backslashes not before a quote are literal
        {"p a\\\"b", {"p", "a\"b"}},          // 2n+1 backslashes: n and a literal quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},  // 2n backslashes: n, and the quote groups
        {"p \"a\"\"b\"", {"p", "a\"b"}},      // "" inside quotes is a quote
        {"p \"unterminated arg", {"p", "unterminated arg"}},
        {"p ;rm -rf ~ $(x) `y` | z", {"p", ";rm", "-rf", "~", "$(x)", "`y`", "|", "z"}},
        {"p 오르반 \"트레이더 V1.5\"", {"p", "오르반", "트레이더 V1.5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.expected) << c.line;
}

TEST(StartProgram, RunsCommandLinesWithoutAShellAndReportsExitCodes)
{
    const fs::path sleeper = ovtest::HelperPath("ipc_sleeper");
    int code = -1;
    // The path is quoted because it may hold spaces. The second quoted part must arrive as one
    // argument; an exit code of 9 would mean that the text after the semicolon had run as a
    // command.
    pid_t pid = StartCommandLine("\"" + sleeper.string() + "\" \"7; exit 9\"");
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(WaitForProcess(pid, 20s, &code));
    EXPECT_EQ(code, 7);

    std::error_code error;
    EXPECT_EQ(StartCommandLine("ipc_sleeper 1", &error), 0) << "a program found by PATH or the working folder";
    EXPECT_EQ(error, std::errc::invalid_argument);
    // A program that cannot be run is reported at once, as pid 0 with an error code, and not later
    // as the exit code of a child.
    EXPECT_EQ(StartProgram("/nonexistent/program", {}, &error), 0);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(StartCommandLine("", &error), 0);
}

// A program started here gets the standard streams and none of this process's other descriptors,
// even those opened without close-on-exec (a library's sockets to its helper processes are).
TEST(StartProgram, PassesTheStandardStreamsAndNoOtherDescriptor)
{
    int pipeFds[2], sockets[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const fs::path folder = fs::temp_directory_path() / ("start-fds-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const int file = ::open((folder / "held").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    // readlink writes no terminating zero, so the string is built from the returned length; a
    // failed call gives an empty string.
    const auto target = [](int fd) {
        char buf[256] = {};
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
        return std::string(buf, n > 0 ? std::size_t(n) : 0);
    };
    struct Held {
        const char* what;
        int fd;
    } held[] = {{"a pipe's end", pipeFds[1]}, {"a socket", sockets[0]}, {"a file", file}};

    const fs::path listing = folder / "fds.txt";
    // After -c and the script, sh takes the next word as $0, so the extra "sh" makes the listing
    // path $1 and keeps it out of the script text. $$ is the shell's own pid, so its descriptors
    // are the ones listed.
    const pid_t pid = StartProgram("/bin/sh", {"-c", "ls -l /proc/$$/fd/ > \"$1\"", "sh", listing.string()});
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(WaitForProcess(pid, 20s));
    std::ifstream in(listing);
    const std::string fds((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading space keeps descriptor 10 from passing for descriptor 0.
    for (const char* standard : {" 0 -> ", " 2 -> "})
        EXPECT_NE(fds.find(standard), std::string::npos) << standard << "\n" << fds;
    for (const Held& h : held) {
        const std::string link = target(h.fd);
        // An empty text is found in every string, so a failed readlink would look like a leaked
        // descriptor in the next check.
        ASSERT_FALSE(link.empty()) << h.what;
        EXPECT_EQ(fds.find(link), std::string::npos) << h.what << " (" << link << ") reached the program:\n" << fds;
    }
    for (int fd : {pipeFds[0], pipeFds[1], sockets[0], sockets[1], file})
        ::close(fd);
    fs::remove_all(folder);
}

TEST(StartProgram, LivenessWaitAndTerminateLeaveNoZombie)
{
    pid_t pid = StartProgram(ovtest::HelperPath("ipc_sleeper"), {});
    ASSERT_NE(pid, 0);
    EXPECT_TRUE(IsProcessAlive(pid));
    EXPECT_FALSE(WaitForProcess(pid, 50ms));
    EXPECT_FALSE(TerminateProcess(::getpid()));
    ASSERT_TRUE(TerminateProcess(pid));
    // Once the kill lands, liveness says so and reaps: no zombie stays behind.
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         IsProcessAlive(pid) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(IsProcessAlive(pid));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "left as a zombie";
    // The liveness call has already reaped the child, yet its exit code must still be there to
    // fetch. Death by signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    int code = 0;
    EXPECT_TRUE(WaitForProcess(pid, 1s, &code));
    EXPECT_EQ(code, 128 + SIGKILL);
}

class ByName : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/ovproc-XXXXXX";
        ASSERT_TRUE(::mkdtemp(tmpl));
        dir_ = tmpl;
        ::chmod(dir_.c_str(), 0755);  // another user's process runs a program from here too
        name_ = "ovsleep" + std::to_string(::getpid());
        // The copies find the platform library beside them, as the product's programs do.
        fs::create_symlink(ovtest::HelperPath("libovplatform.so"), dir_ / "libovplatform.so");
    }
    void TearDown() override
    {
        for (pid_t pid : started_) {
            ::kill(pid, SIGKILL);
            WaitForProcess(pid, 10s);
        }
        fs::remove_all(dir_);
    }
    fs::path Copy(const std::string& as)
    {
        // A symbolic link would not do: /proc/<pid>/exe would then name the helper and not the
        // copy, and AwaitExe would never see the path it waits for.
        fs::path to = dir_ / as;
        fs::copy_file(ovtest::HelperPath("ipc_sleeper"), to);
        return to;
    }
    pid_t Start(const fs::path& program, std::vector<std::string> args = {})
    {
        pid_t pid = StartProgram(program, args);
        EXPECT_NE(pid, 0) << program;
        started_.push_back(pid);
        return pid;
    }
    // Waits until the process runs the program (a setpriv wrapper execs it a moment later).
    static void AwaitExe(pid_t pid, const fs::path& program)
    {
        std::error_code ec;
        for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
            // The pid stays the same across exec while this link changes. If the link cannot be
            // read the result is an empty path, which does not match, and the loop tries again.
            if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == program)
                return;
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << pid << " never ran " << program;
    }

    fs::path dir_;
    std::string name_;
    std::vector<pid_t> started_;
};

// With pid 4321 the name sought is ovsleep4321, and its neighbours are movsleep4321,
// ovsleep4321.exe and vsleep4321. They differ by one letter or a suffix, so any prefix, suffix or
// substring match would show up.
TEST_F(ByName, FindsAndEndsExactlyTheNamedProgramsOfThisUser)
{
    const fs::path exact = Copy(name_);
    pid_t mine = Start(exact);
    pid_t longer = Start(Copy("m" + name_));  // "move1" is not "ove1"
    pid_t suffixed = Start(Copy(name_ + ".exe"));
    pid_t shorter = Start(Copy(name_.substr(1)));
    pid_t foreign = 0;
    if (::geteuid() == 0 && fs::exists("/usr/bin/setpriv")) {
        // Only root can change the user, so elsewhere foreign stays 0 and its checks are skipped.
        // It runs the very same file as mine, which leaves the owner as the only difference.
        foreign = Start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", exact.string()});
        AwaitExe(foreign, exact);
    }
    AwaitExe(mine, exact);

    EXPECT_EQ(FindProcessesByName(name_), std::vector<pid_t>{mine});
    EXPECT_TRUE(FindProcessesByName(name_.substr(0, name_.size() - 1)).empty());
    EXPECT_TRUE(FindProcessesByName("").empty());
    // The test is root here and the kernel would allow the signal, so the refusal has to come from
    // TerminateProcess itself.
    if (foreign) {
        EXPECT_FALSE(TerminateProcess(foreign)) << "another user's process was ended";
    }

    EXPECT_EQ(EndProcessesByName(name_), 1);
    EXPECT_TRUE(WaitForProcess(mine, 20s));
    for (pid_t other : {longer, suffixed, shorter})
        EXPECT_TRUE(IsProcessAlive(other)) << other;
    if (foreign) {
        EXPECT_TRUE(IsProcessAlive(foreign)) << "another user's process was ended";
    }
}

TEST(ProgramFolder, IsTheFolderOfTheExecutableAndOfEachLibrary)
{
    const fs::path bin = fs::canonical(std::getenv("OV_BIN_DIR"));
    EXPECT_EQ(ProgramFolder(), bin);
    // libovplatform.so sits beside the programs; so does this test program.
    EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(&ProgramFolder)), bin);
    // A static variable lives in this program's own image, so its address leads back to the test
    // program; the address of a stack variable would not.
    static int local = 0;
    EXPECT_EQ(ModuleFolder(&local), bin);
    EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(&::getpid)).filename(), fs::path("x86_64-linux-gnu"));
    EXPECT_EQ(ModuleFolder(nullptr), fs::path());
}

}  // namespace
