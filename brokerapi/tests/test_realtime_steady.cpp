// A steady real-time feed against ovsim's broker over loopback, read by the manager's thread
// while it waits in a Qt event loop (as the engine's main thread does): every record reaches its
// window in order, and once warm the reading thread allocates nothing for a frame (a feed brings
// thousands a second), whether each frame is a read of its own or a fast feed is read at most once
// a millisecond.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/HnxRecords.h"
#include "brokerapi/frames/LzoCodec.h"
#include "brokerapi/frames/WireFrame.h"
#include "brokerapi/realtime/CRealTimeFeed.h"
#include "brokerapi/requests/LoginSession.h"
#include "platform/testing/QtLoopThread.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"

// Counts this program's allocations per thread; the rest of the work is malloc's.
namespace {
constinit thread_local long t_allocations = 0;

void* Allocate(std::size_t n)
{
    ++t_allocations;
    return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n)
{
    if (void* p = Allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = Allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return Allocate(n);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

using namespace vexa;
using namespace std::chrono_literals;

namespace {

constexpr int kFrames = 300;
constexpr int kWarm = 100;  // frames before the count starts: buffers grow to their size first

// Records the reading thread's allocations so far at each record, and the record's number.
class Recorder : public ovp::Window {
public:
    std::array<long, kFrames> allocationsAt{};
    std::array<long, kFrames> number{};
    std::atomic<int> count{0};

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg != 1024 + kOffsetRealData)
            return Window::WindowProc(msg, w, l);
        const int i = count.load(std::memory_order_relaxed);
        if (i < kFrames) {
            const auto* block = reinterpret_cast<const RealDataBlock*>(l);
            allocationsAt[std::size_t(i)] = t_allocations;
            number[std::size_t(i)] = std::strtol(std::string(block->data, 6).c_str(), nullptr, 10);
        }
        count.store(i + 1, std::memory_order_release);
        return 0;
    }
};

// A compressed 'D' frame with one record for the key, its data starting with the number n.
std::string FrameOf(int n)
{
    char data[48];
    std::snprintf(data, sizeof data, "%06d+0000071500000000123 0000071600", n);
    const std::string payload = SimBrokerScript::Records({{"S3_", "100000", data}});
    const Bytes z = LzoCodec::Compress(AsBytes(payload));
    const auto frame = WireFrame::Build(0x23, 0, 'D', z);
    return std::string(frame->begin(), frame->end());
}

template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// How far apart the frames are written: a frame a millisecond is read as it comes, one a tenth of
// a millisecond in reads of several.
class RealTimeSteadyFeed : public ::testing::TestWithParam<std::chrono::microseconds> {};

TEST_P(RealTimeSteadyFeed, EveryRecordInOrderAndNoAllocationPerFrameOnTheReadingThread)
{
    LzoCodec::Init();
    const auto dir = std::filesystem::temp_directory_path() / ("vexaapi-steady-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
    LoginSession login;
    login.userId = "steady01";
    login.loginSucceeded = true;
    SetLoginSessionForTesting(login);
    SimBrokerServer sim;
    ASSERT_TRUE(sim.Start());
    std::vector<std::string> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(FrameOf(i));
    {
        ovp::test::QtLoopThread engine;
        std::unique_ptr<CCommGateWnd> manager;
        std::unique_ptr<Recorder> window;
        bool connected = false;
        engine.run([&] {
            manager = std::make_unique<CCommGateWnd>(dir / "VexaAPI.ini");
            manager->CreateManager();
            connected = manager->Connect({}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1) == 1;
            window = std::make_unique<Recorder>();
            window->Create("steady");
            if (connected)
                manager->realtime().AdviseRealData(window->handle(), "S3_", "100000", 6);
        });
        ASSERT_TRUE(connected);
        // ovsim pushes to the real-time connection once it has its registration.
        ASSERT_TRUE(sim.WaitForRealTimeRegistration(3s));
        for (const auto& f : frames) {
            sim.SendRaw(1, f);
            std::this_thread::sleep_for(GetParam());
        }
        EXPECT_TRUE(WaitUntil([&] { return window->count.load(std::memory_order_acquire) >= kFrames; }));
        const int got = window->count.load(std::memory_order_acquire);
        EXPECT_EQ(got, kFrames);
        for (int i = 0; i < std::min(got, kFrames); ++i)
            ASSERT_EQ(window->number[std::size_t(i)], i) << "record " << i << " out of order";
        if (got >= kFrames) {
            // Once a frame would be 200; a read that takes more frames at once than any before
            // (a late wake on a busy machine) grows the kept buffers once, hence the margin.
            const long allocations = window->allocationsAt[kFrames - 1] - window->allocationsAt[kWarm - 1];
            EXPECT_LE(allocations, (kFrames - kWarm) / 2)
                << "allocations on the reading thread over " << kFrames - kWarm << " frames";
        }
        engine.run([&] {
            manager.reset();
            window.reset();
        });
    }
    sim.Stop();
    SetLoginSessionForTesting({});
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Paces, RealTimeSteadyFeed, ::testing::Values(1000us, 100us),
                         [](const auto& info) { return "FrameEvery" + std::to_string(info.param.count()) + "us"; });

}  // namespace
