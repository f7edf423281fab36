#include "platform/process/ProcessControl.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <QtGlobal>

#include <dirent.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log/Log.h"
#include "platform/os/UniqueFd.h"
#include "platform/process/CommandLine.h"

extern char** environ;

namespace ovp {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Through syscall(): the C library's header of this release declares them without C linkage.
int PidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}
bool PidfdKill(int pidfd)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0;
}

// Programs started here: the ones still running, and the exit codes of those reaped but not yet
// asked about (kept to a bound, oldest dropped first).
class Children {
public:
    static Children& instance()
    {
        static Children* children = new Children;  // never destroyed: threads may ask at exit
        return *children;
    }

    void add(pid_t pid)
    {
        std::lock_guard lock(mu_);
        running_.insert(pid);
        ended_.erase(pid);
    }
    // Reaps the ended ones among all running children.
    void reapEnded()
    {
        std::lock_guard lock(mu_);
        for (auto it = running_.begin(); it != running_.end();) {
            pid_t pid = *it++;
            reapLocked(pid);
        }
    }
    enum class State { NotOurs, Running, Ended };
    // Reaps the child if it ended; code is set for Ended.
    State check(pid_t pid, int* code)
    {
        std::lock_guard lock(mu_);
        if (running_.count(pid))
            reapLocked(pid);
        if (running_.count(pid))
            return State::Running;
        auto it = ended_.find(pid);
        if (it == ended_.end())
            return State::NotOurs;
        if (code)
            *code = it->second;
        return State::Ended;
    }
    void forget(pid_t pid)
    {
        std::lock_guard lock(mu_);
        ended_.erase(pid);
    }

private:
    void reapLocked(pid_t pid)
    {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0)
            return;
        running_.erase(pid);
        if (r != pid)
            return;  // reaped elsewhere: nothing to keep
        ended_[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        if (ended_.size() > 256)
            ended_.erase(ended_.begin());
    }

    std::mutex mu_;
    std::set<pid_t> running_;
    std::map<pid_t, int> ended_;
};

void SetError(std::error_code* error, int err)
{
    if (error)
        *error = std::error_code(err, std::generic_category());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The process state letter from /proc/<pid>/stat, 0 when unreadable.
char StateOf(pid_t pid)
{
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');  // the command name may itself hold ')'
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

// True when the real and the effective user id of the process are ours.
bool IsOurUser(pid_t pid)
{
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) != 0)
            continue;
        std::istringstream ids(line.substr(4));
        long real = -1, effective = -1;
        ids >> real >> effective;
        const long self = long(::geteuid());
        return real == self && effective == self;
    }
    return false;
}

// The executable's file name, as exact as the kernel keeps it.
bool HasExeName(pid_t pid, std::string_view name)
{
    const std::string base = "/proc/" + std::to_string(pid);
    char buf[4096];
    ssize_t n = ::readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string_view path(buf, std::size_t(n));
        // A program whose file was replaced (the updater does that) still runs under its name.
        constexpr std::string_view kDeleted = " (deleted)";
        if (path.ends_with(kDeleted))
            path.remove_suffix(kDeleted.size());
        auto slash = path.rfind('/');
        return path.substr(slash == std::string_view::npos ? 0 : slash + 1) == name;
    }
    // No readable link: the kernel's command name, which holds at most 15 bytes of the file name.
    if (name.size() > 15)
        return false;
    std::string comm = ReadFile(base + "/comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm == name;
}

}  // namespace

pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args, std::error_code* error)
{
    return StartProgram(program, args, {}, error);
}

pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnvironment, std::error_code* error)
{
    if (!program.is_absolute()) {
        log::kPlatform.warn("refused to start \"%s\": a program is started by its absolute path only", program.c_str());
        SetError(error, EINVAL);
        return 0;
    }
    Children::instance().reapEnded();
    std::vector<char*> argv;
    std::string path = program.string();
    argv.push_back(path.data());
    std::vector<std::string> copies(args);
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> extras(extraEnvironment);
    std::vector<char*> envp;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const auto name = entry.substr(0, entry.find('=') + 1);
        const bool replaced = std::any_of(extras.begin(), extras.end(), [&](const std::string& x) {
            return std::string_view(x).substr(0, x.find('=') + 1) == name;
        });
        if (!replaced)
            envp.push_back(*e);
    }
    for (auto& x : extras)
        envp.push_back(x.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The program gets its standard streams and nothing else of this process: a descriptor
    // without close-on-exec (a library's socket to its own helper processes, say) would keep
    // that peer waiting for the program's end instead of this one's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    int err = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        log::kPlatform.warn("cannot start \"%s\": %s", path.c_str(), std::strerror(err));
        SetError(error, err);
        return 0;
    }
    Children::instance().add(pid);
    if (error)
        error->clear();
    return pid;
}

pid_t StartCommandLine(std::string_view commandLine, std::error_code* error)
{
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty()) {
        SetError(error, EINVAL);
        return 0;
    }
    std::filesystem::path program = args.front();
    args.erase(args.begin());
    return StartProgram(program, args, error);
}

std::uint64_t ProcessStartTime(pid_t pid)
{
    if (pid <= 0)
        return 0;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // After the name: field 3 (the state) onwards; the start time is field 22.
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field))
            return 0;
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const std::uint64_t ticks = std::strtoull(field.c_str(), nullptr, 10);
    return ticks + 1;  // never 0 for a process that exists
}

bool IsProcessAlive(pid_t pid)
{
    if (pid <= 0)
        return false;
    switch (Children::instance().check(pid, nullptr)) {
    case Children::State::Running:
        return true;
    case Children::State::Ended:
        return false;
    case Children::State::NotOurs:
        break;
    }
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    const char state = StateOf(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

bool WaitForProcess(pid_t pid, std::chrono::milliseconds timeout, int* exitCode)
{
    if (pid <= 0)
        return false;
    int code = -1;
    if (Children::instance().check(pid, &code) == Children::State::Ended) {
        Children::instance().forget(pid);
        if (exitCode)
            *exitCode = code;
        return true;
    }
    UniqueFd pidfd(PidfdOpen(pid));
    if (pidfd) {
        std::optional<SteadyClock::time_point> deadline;
        if (timeout.count() >= 0)
            deadline = SteadyClock::now() + timeout;
        for (;;) {
            int ms = -1;
            if (deadline) {
                ms = int(std::max<long long>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count()));
            }
            pollfd p{pidfd.get(), POLLIN, 0};
            int n = ::poll(&p, 1, ms);
            if (n > 0)
                break;
            if (n == 0)
                return false;
            if (errno != EINTR)
                return false;
        }
    } else if (errno != ESRCH) {
        // No pidfd (an old kernel): look every few milliseconds.
        auto deadline = SteadyClock::now() + timeout;
        while (IsProcessAlive(pid)) {
            if (timeout.count() >= 0 && SteadyClock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Ended: a child of ours is reaped now and tells its code.
    code = -1;
    auto state = Children::instance().check(pid, &code);
    while (state == Children::State::Running) {  // its exit is seen, its reaping is a moment away
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state = Children::instance().check(pid, &code);
    }
    if (state == Children::State::Ended)
        Children::instance().forget(pid);
    if (exitCode)
        *exitCode = state == Children::State::Ended ? code : -1;
    return true;
}

bool TerminateProcess(pid_t pid)
{
    if (pid <= 0 || pid == ::getpid())
        return false;
    // The pidfd pins the process: if it ends and its pid is reused after the checks, the signal
    // goes nowhere instead of to the newcomer.
    UniqueFd pidfd(PidfdOpen(pid));
    if (!pidfd)
        return false;
    if (!IsOurUser(pid)) {
        log::kPlatform.warn("refused to end process %d: it belongs to another user", int(pid));
        return false;
    }
    return PidfdKill(pidfd.get());
}

std::vector<pid_t> FindProcessesByName(std::string_view exeName)
{
    std::vector<pid_t> found;
    if (exeName.empty() || exeName.find('/') != std::string_view::npos)
        return found;
    Children::instance().reapEnded();
    const pid_t self = ::getpid();
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return found;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        if (!IsOurUser(pid_t(pid)) || !HasExeName(pid_t(pid), exeName))
            continue;
        const char state = StateOf(pid_t(pid));
        if (state == 'Z' || state == 'X' || state == 0)
            continue;
        found.push_back(pid_t(pid));
    }
    ::closedir(dir);
    return found;
}

std::vector<pid_t> ChildProcesses(pid_t parent)
{
    std::vector<pid_t> found;
    if (parent <= 0)
        return found;
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return found;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        // "<pid> (<command>) <state> <ppid> ...": the command may itself hold ')'.
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const auto close = stat.rfind(')');
        char state = 0;
        long ppid = 0;
        if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) != 2 ||
            ppid != parent || state == 'Z' || state == 'X' || !IsOurUser(pid_t(pid)))
            continue;
        found.push_back(pid_t(pid));
    }
    ::closedir(dir);
    return found;
}

int EndProcessesByName(std::string_view exeName)
{
    int ended = 0;
    for (pid_t pid : FindProcessesByName(exeName)) {
        UniqueFd pidfd(PidfdOpen(pid));
        // Checked again through the pinned process, so a pid reused since the search is spared.
        if (pidfd && IsOurUser(pid) && HasExeName(pid, exeName) && PidfdKill(pidfd.get()))
            ++ended;
    }
    return ended;
}

}  // namespace ovp
