#pragma once
// A program a test or benchmark runs beside the code under test (a bus daemon, a service double,
// the product's own programs) or whose run it checks. Spawn starts one; PeerProcess holds one,
// its standard output (or its error output) read line by line or whole, ended (SIGTERM, then
// SIGKILL) and reaped with the object, unless the test waited for its end.
// They start it by posix_spawn and not by QProcess: QProcess on Linux starts its child with
// clone(CLONE_VM | CLONE_VFORK), and what the child calls before exec runs in the parent's memory,
// through ThreadSanitizer's state of the thread that started it. From then on the checker misses
// that thread's locks and reports races on data those locks guard.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace ovp::test {

// How Spawn starts a program.
struct SpawnOptions {
    // NAME=value: each replaces this process's variable of that name, or is added to them.
    std::vector<std::string> environment;
    // The program gets `environment` alone, nothing of this process's.
    bool environmentWhole = false;
    // What its standard output and its error output are: a descriptor of this process (made the
    // program's), kThrownAway, or kInherited (this process's own).
    static constexpr int kInherited = -1;
    static constexpr int kThrownAway = -2;
    int output = kInherited;
    int errors = kInherited;
    // A session of its own: ending its process group ends everything it started.
    bool session = false;
};

// Starts `program` (looked up in PATH when it has no '/') with `args`: its pid, or 0 when it could
// not be started.
inline pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const SpawnOptions& options = {})
{
    std::vector<std::string> envStore;
    if (!options.environmentWhole)
        for (char** e = environ; *e; ++e) {
            const std::string_view v(*e);
            const auto named = [&](const std::string& set) {
                return v.substr(0, v.find('=') + 1) == std::string_view(set).substr(0, set.find('=') + 1);
            };
            if (std::none_of(options.environment.begin(), options.environment.end(), named))
                envStore.emplace_back(v);
        }
    envStore.insert(envStore.end(), options.environment.begin(), options.environment.end());
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::pair<int, int> streams[] = {{options.output, STDOUT_FILENO}, {options.errors, STDERR_FILENO}};
    for (const auto& [fd, to] : streams) {
        if (fd == SpawnOptions::kThrownAway)
            posix_spawn_file_actions_addopen(&actions, to, "/dev/null", O_WRONLY, 0);
        else if (fd >= 0)
            posix_spawn_file_actions_adddup2(&actions, fd, to);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.session)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

class PeerProcess {
public:
    // The output the test reads; the other goes where the test's own goes, except that a program
    // whose errors are read has its standard output thrown away.
    enum class Output { Standard, Errors };

    // `program` is looked up in PATH when it has no '/'.
    PeerProcess(const std::string& program, const std::vector<std::string>& args, Output read = Output::Standard)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        SpawnOptions options;
        if (read == Output::Errors) {
            options.output = SpawnOptions::kThrownAway;
            options.errors = fds[1];
        } else {
            options.output = fds[1];
        }
        pid_ = Spawn(program, args, options);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~PeerProcess()
    {
        End();
        if (out_ >= 0)
            ::close(out_);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Started() const { return pid_ > 0; }

    // A whole line of its output (without the line end) when one has come within `wait`.
    bool TryReadLine(std::string& line, std::chrono::milliseconds wait = std::chrono::milliseconds(10))
    {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            pollfd p{out_, POLLIN, 0};
            if (out_ < 0 || ::poll(&p, 1, static_cast<int>(wait.count())) <= 0)
                return false;
            char chunk[512];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // What it writes from here until it closes its output, or until `deadline`.
    std::string ReadToEnd(std::chrono::steady_clock::time_point deadline)
    {
        char chunk[4096];
        while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
        return std::exchange(buffer_, {});
    }

    // Its exit status once it has ended by itself, waited for until `deadline`; -1 when it has not
    // ended by then (it is ended now) or did not exit.
    int Wait(std::chrono::steady_clock::time_point deadline)
    {
        if (pid_ <= 0)
            return -1;
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            End();
            return -1;
        }
        pid_ = 0;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // SIGTERM, and SIGKILL when it has not ended within five seconds.
    void End()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int out_ = -1;
    std::string buffer_;
};

}  // namespace ovp::test
