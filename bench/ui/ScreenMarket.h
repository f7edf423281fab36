#pragma once
// The simulated market of the screen benchmarks: ovsim (a process of its own) with the relay and a
// market of 50 stocks at 2,000 trades a second, the member's group listing every stock; and the
// child processes those benchmarks start beside it (a baseline, ovsim), on pipes of ours.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <QtGlobal>

#include "platform/process/ProgramFolder.h"
#include "sim/market/MarketModel.h"

extern char** environ;  // NOLINT: the spawned children's environment is ours

namespace ovbench::screen {

namespace fs = std::filesystem;

constexpr int kStocks = 50;
constexpr int kRate = 2000;
constexpr int kSeed = 11;
constexpr int kMember = 1234;

inline std::vector<std::string> Codes()
{
    MarketModel model(MarketConfig{.seed = kSeed, .stocks = kStocks, .rate = kRate});
    std::vector<std::string> out;
    for (const MarketStock& s : model.Stocks())
        out.push_back(s.code);
    return out;
}

inline std::string Joined(const std::vector<std::string>& codes, char separator)
{
    std::string out;
    for (const std::string& c : codes)
        out += (out.empty() ? "" : std::string(1, separator)) + c;
    return out;
}

inline std::string_view Tag(std::string_view text, std::string_view name)
{
    const std::string open = "<" + std::string(name) + ">";
    const auto a = text.find(open);
    if (a == std::string_view::npos)
        return {};
    const auto b = text.find("</", a + open.size());
    return b == std::string_view::npos ? std::string_view{} : text.substr(a + open.size(), b - a - open.size());
}

// A child process with its standard input and output on pipes of ours.
struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output
};

inline Child Spawn(const std::vector<std::string>& argv)
{
    Child c;
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return c;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return c;
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    c.pid = ::fork();
    if (c.pid == 0) {
        // The child ends with the benchmark, also with one ended by a signal: a market left running
        // would go on feeding the pinned cores of the runs after it. The benchmark spawns from its
        // main thread, whose end is the process's.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execve(args[0], args.data(), environ);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    c.in = in[1];
    c.out = out[0];
    return c;
}

// Reads the child's output until `until` has come (or 10 s passed, or it ended).
inline std::string ReadUntil(const Child& c, const std::string& until)
{
    std::string text;
    char buf[256];
    while (text.find(until) == std::string::npos) {
        pollfd p{c.out, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = ::read(c.out, buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, std::size_t(n));
    }
    return text;
}

inline void End(Child& c)
{
    if (c.in >= 0)
        ::close(c.in);
    if (c.pid > 0) {
        ::kill(c.pid, SIGTERM);
        ::waitpid(c.pid, nullptr, 0);
    }
    if (c.out >= 0)
        ::close(c.out);
    c = Child{};
}

// ovsim with the relay and the market; the member's group lists every stock.
struct Market {
    Child process;
    quint16 port = 0;
    fs::path data;
};

// Port 0: ovsim did not start (said on the standard error), and nothing of it is left.
inline Market StartMarket(const std::string& name)
{
    Market m;
    m.data = fs::temp_directory_path() / (name + "-relay-" + std::to_string(::getpid()));
    fs::create_directories(m.data / std::to_string(kMember));
    std::ofstream(m.data / std::to_string(kMember) / "groups.txt") << "1|1|벤치|" << Joined(Codes(), ',') << "\n";
    m.process = Spawn({(ovp::ProgramFolder() / "ovsim").string(), "--relay-port", "0", "--relay-data", m.data.string(),
                       "--market-seed", std::to_string(kSeed), "--market-stocks", std::to_string(kStocks),
                       "--market-rate", std::to_string(kRate)});
    const std::string text = ReadUntil(m.process, "relay on 127.0.0.1:");
    if (const auto at = text.find("relay on 127.0.0.1:"); at != std::string::npos)
        m.port = quint16(std::atoi(text.c_str() + at + 19));
    if (m.port == 0) {
        std::fprintf(stderr, "ovsim did not start\n");
        End(m.process);
        std::error_code ec;
        fs::remove_all(m.data, ec);
    }
    return m;
}

inline void EndMarket(Market& m)
{
    End(m.process);
    std::error_code ec;
    fs::remove_all(m.data, ec);
}

}  // namespace ovbench::screen
