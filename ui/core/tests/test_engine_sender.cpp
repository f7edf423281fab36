// The engine link's sending thread: jobs run one at a time in the order they were posted from any
// number of threads, and its end waits for the running job only: the jobs left are dropped, each
// told so, and nothing is taken after it.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/core/link/EngineSender.h"

namespace ovui {
namespace {

using namespace std::chrono_literals;

// Four threads post 200 jobs each. The jobs only count what goes wrong and note who posted them,
// and the checks come after the last job, on the test's own thread.
TEST(EngineSender, RunsTheJobsOfEachThreadInTheirOrderOneAtATimeOnItsOwnThread)
{
    EngineSender sender;
    std::mutex lock;
    std::vector<std::pair<int, int>> ran;  // (poster, index)
    std::atomic<int> running{0}, overlapped{0}, elsewhere{0};
    constexpr int kPosters = 4, kJobs = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosters; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kJobs; ++i)
                ASSERT_TRUE(sender.Post({[&, t, i] {
                                             // fetch_add gives the value before the add, so
                                             // anything but 0 means another job stands between
                                             // this line and its fetch_sub below.
                                             if (running.fetch_add(1) != 0)
                                                 ++overlapped;
                                             if (!sender.OnSenderThread())
                                                 ++elsewhere;
                                             {
                                                 // The jobs should never overlap, but the list is
                                                 // locked all the same, so a sender that did overlap
                                                 // them fails on the counter and not by a data race
                                                 // on the vector.
                                                 std::lock_guard l(lock);
                                                 ran.emplace_back(t, i);
                                             }
                                             running.fetch_sub(1);
                                         },
                                         {}}));
        });
    for (auto& p : posters)
        p.join();
    EXPECT_FALSE(sender.OnSenderThread());
    std::promise<void> last;
    // The posters are joined, so this job is posted after all 800 others. Once it has run, they
    // have too, and `ran` can be read without the lock.
    ASSERT_TRUE(sender.Post({[&] { last.set_value(); }, {}}));
    ASSERT_EQ(last.get_future().wait_for(30s), std::future_status::ready);

    ASSERT_EQ(ran.size(), std::size_t(kPosters * kJobs));
    std::vector<int> next(kPosters, 0);
    // Only the order within one poster is fixed: (2,0), (0,0), (2,1) passes, as next[2] goes 0, 1
    // while next[0] counts by itself; (2,1) before (2,0) fails.
    for (const auto& [t, i] : ran)
        EXPECT_EQ(i, next[t]++) << "poster " << t;
    EXPECT_EQ(overlapped, 0);
    EXPECT_EQ(elsewhere, 0);
}

TEST(EngineSender, StopWaitsForTheRunningJobOnlyAndDropsTheRest)
{
    EngineSender sender;
    // `started` tells the test that the first job runs; `release` keeps it running until the test
    // lets it go.
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> told;
    std::mutex lock;
    auto note = [&](std::string s) {
        std::lock_guard l(lock);
        told.push_back(std::move(s));
    };
    ASSERT_TRUE(sender.Post({[&] {
                                 started.set_value();
                                 released.wait();
                                 note("ran first");
                             },
                             [&] { note("dropped first"); }}));
    for (const char* name : {"second", "third"})
        ASSERT_TRUE(sender.Post(
            {[&, name] { note(std::string("ran ") + name); }, [&, name] { note(std::string("dropped ") + name); }}));
    // Without this wait the stop could come before the first job was taken, and that job would be
    // dropped instead of run.
    started.get_future().wait();

    std::thread stopper([&] { sender.Stop(); });
    std::this_thread::sleep_for(50ms);  // the stop waits on the job that runs
    {
        // Still empty means two things: the first job has not ended, and the second and third were
        // not told of their drop while it ran.
        std::lock_guard l(lock);
        EXPECT_TRUE(told.empty());
    }
    release.set_value();
    stopper.join();
    EXPECT_EQ(told, (std::vector<std::string>{"ran first", "dropped second", "dropped third"}));

    bool ran = false, dropped = false;
    // A refused job gets neither call: the false returned is all the poster hears, unlike a job
    // that was accepted and then dropped.
    EXPECT_FALSE(sender.Post({[&] { ran = true; }, [&] { dropped = true; }}));
    sender.Stop();  // again: nothing left
    EXPECT_FALSE(ran);
    EXPECT_FALSE(dropped);
}

TEST(EngineSender, AStopBeforeAnyJobStartsNoThread)
{
    EngineSender sender;
    sender.Stop();
    EXPECT_FALSE(sender.Post({[] {}, {}}));
    EXPECT_FALSE(sender.OnSenderThread());
}

}  // namespace
}  // namespace ovui
