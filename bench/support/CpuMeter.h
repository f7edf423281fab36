#pragma once
// CPU time beside wall time, for every benchmark that hands work to another thread or process:
// a hand-off that looks fast because one side burns a core while it waits is not fast. Each
// benchmark reports, per operation, the CPU of its own process (all threads), of the threads
// it names, and of any peer process, plus the cores kept busy on average (CPU / wall).
#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace ovbench {

inline std::int64_t ClockNs(clockid_t id)
{
    timespec ts{};
    if (::clock_gettime(id, &ts) != 0)
        return 0;
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline std::int64_t ProcessCpuNs()
{
    return ClockNs(CLOCK_PROCESS_CPUTIME_ID);
}

// The CPU clock of the calling thread, to be read from any thread while it lives.
inline clockid_t CurrentThreadClock()
{
    clockid_t id{};
    ::pthread_getcpuclockid(::pthread_self(), &id);
    return id;
}

// CPU time of every thread of another process, in ns (the scheduler's own account, exact to the
// nanosecond, unlike the tick-based utime of /proc/<pid>/stat). 0 when the process is gone.
inline std::int64_t PeerCpuNs(pid_t pid)
{
    if (pid <= 0)
        return 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return 0;
    std::int64_t total = 0;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string path = tasks + "/" + e->d_name + "/schedstat";
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            long long ns = 0;
            if (std::fscanf(f, "%lld", &ns) == 1)
                total += ns;
            std::fclose(f);
        }
    }
    ::closedir(dir);
    return total;
}

// CPU time of each thread of this process, by thread id.
inline std::map<long, std::int64_t> OwnThreadsCpuNs()
{
    std::map<long, std::int64_t> out;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/task/") + e->d_name + "/schedstat";
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            long long ns = 0;
            if (std::fscanf(f, "%lld", &ns) == 1)
                out[std::atol(e->d_name)] = ns;
            std::fclose(f);
        }
    }
    ::closedir(dir);
    return out;
}

// Where the calling thread's wall time went, as the scheduler counts it: on a core (cpuNs), ready
// but waiting for a core (runQueueNs); the rest of the wall time it was blocked (a read, a page
// brought in, a wait). With its page faults and voluntary switches (blocking waits) so far.
struct ThreadSched {
    std::int64_t cpuNs = 0;
    std::int64_t runQueueNs = 0;
    long minorFaults = 0;
    long majorFaults = 0;
    long voluntarySwitches = 0;
};

inline ThreadSched ThreadSchedNow()
{
    ThreadSched s;
    if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        long long cpu = 0, wait = 0;
        if (std::fscanf(f, "%lld %lld", &cpu, &wait) == 2) {
            s.cpuNs = cpu;
            s.runQueueNs = wait;
        }
        std::fclose(f);
    }
    rusage u{};
    if (::getrusage(RUSAGE_THREAD, &u) == 0) {
        s.minorFaults = u.ru_minflt;
        s.majorFaults = u.ru_majflt;
        s.voluntarySwitches = u.ru_nvcsw;
    }
    return s;
}

// A thread of this process as the scheduler counts it: CPU, time ready but waiting for a core,
// and how many times it was put on a core (each wake-up from a wait is one; so is each return
// after a preemption).
struct ThreadRuns {
    std::int64_t cpuNs = 0;
    std::int64_t runQueueNs = 0;
    long runs = 0;
};

inline ThreadRuns ThreadRunsOf(long tid)
{
    ThreadRuns r;
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/schedstat";
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        long long cpu = 0, wait = 0, runs = 0;
        if (std::fscanf(f, "%lld %lld %lld", &cpu, &wait, &runs) == 3) {
            r.cpuNs = cpu;
            r.runQueueNs = wait;
            r.runs = long(runs);
        }
        std::fclose(f);
    }
    return r;
}

// Measures one benchmark run: construct it just before the timed loop, call report() after it.
class CpuMeter {
public:
    explicit CpuMeter(pid_t peer = 0) : peer_(peer) { restart(); }

    // Threads whose own CPU is reported under a name (their clocks, taken on those threads).
    void addThread(const std::string& name, clockid_t clock) { threads_.push_back({name, clock, ClockNs(clock)}); }

    void restart()
    {
        wall_ = std::chrono::steady_clock::now();
        process_ = ProcessCpuNs();
        peerStart_ = PeerCpuNs(peer_);
        for (auto& t : threads_)
            t.start = ClockNs(t.clock);
    }

    // Adds the counters: cpu_us (this process), <name>_us per named thread, peer_us (the other
    // process), all per operation, and cores = all CPU over wall time.
    void report(benchmark::State& state, double operations = -1) const
    {
        const double ops = operations > 0 ? operations : double(state.iterations());
        if (ops <= 0)
            return;
        const double wallNs = double(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wall_).count());
        const double own = double(ProcessCpuNs() - process_);
        const double peer = peer_ ? double(PeerCpuNs(peer_) - peerStart_) : 0.0;
        state.counters["cpu_us"] = own / ops / 1000.0;
        for (const auto& t : threads_)
            state.counters[t.name + "_us"] = double(ClockNs(t.clock) - t.start) / ops / 1000.0;
        if (peer_)
            state.counters["peer_us"] = peer / ops / 1000.0;
        if (wallNs > 0)
            state.counters["cores"] = (own + peer) / wallNs;
    }

private:
    struct Thread {
        std::string name;
        clockid_t clock;
        std::int64_t start;
    };
    pid_t peer_;
    std::chrono::steady_clock::time_point wall_;
    std::int64_t process_ = 0;
    std::int64_t peerStart_ = 0;
    std::vector<Thread> threads_;
};

}  // namespace ovbench
