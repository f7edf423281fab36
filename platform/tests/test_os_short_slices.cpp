// A thread on the screen's road asks the scheduler for short slices: it gets them, what it starts
// begins with the kernel's default again, and a thread its user put under another policy keeps
// that policy. Each case runs on a thread of its own, so the test program's threads keep theirs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <pthread.h>
#include <sched.h>

#include "platform/os/ShortSlices.h"

namespace {

using std::chrono::microseconds;

TEST(ShortSlices, TheAskingThreadGetsThemAndWhatItStartsDoesNot)
{
    microseconds before{}, after{}, started{};
    bool asked = false;
    std::thread([&] {
        before = ovp::ThreadSlice();
        asked = ovp::AskShortSlices();
        after = ovp::ThreadSlice();
        std::thread([&] { started = ovp::ThreadSlice(); }).join();
    }).join();
    if (!asked)
        GTEST_SKIP() << "the kernel refused the call here (a sandbox's system call filter)";
    if (after == before)
        GTEST_SKIP() << "this kernel keeps its own slices (custom slices came with Linux 6.12)";
    EXPECT_EQ(after, ovp::kShortSlice);
    EXPECT_EQ(started, before);
}

TEST(ShortSlices, AThreadUnderAnotherPolicyKeepsIt)
{
    int policy = -1;
    microseconds before{}, after{};
    bool idle = false, asked = false;
    std::thread([&] {
        const sched_param none{};
        idle = pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0;
        before = ovp::ThreadSlice();
        asked = ovp::AskShortSlices();
        after = ovp::ThreadSlice();
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
    }).join();
    if (!idle)
        GTEST_SKIP() << "the idle policy is refused here";
    EXPECT_TRUE(asked);
    EXPECT_EQ(policy, SCHED_IDLE);
    EXPECT_EQ(after, before);
}

}  // namespace
