// The book under its heaviest feed, for the thread checker (scripts/test --tsan): a worker hands
// the book 1,000 level updates a second and a trade every tenth, and makes another stock current
// every 200 updates, while the GUI thread paints the book and the user hovers and clicks it. In
// the end the book shows the last packet.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/testing/OffscreenWindow.h"
#include "ui/trading/CHogaWnd.h"
#include "ui/trading/tests/BookFixtures.h"

namespace ovui {
namespace {
using namespace booktest;
using namespace std::chrono_literals;

TEST(BookFeedStress, ThousandLevelUpdatesASecondWhilePaintingAndChangingStock)
{
    BookHub h({kSamsung, {"000660", "SK하이닉스", 1, 0, 100000, 130000, 70000}});
    ovp::test::Offscreen<CHogaWnd> book(h.hub);
    std::vector<int> handed;
    book->setPrice = [&](int price) { handed.push_back(price); };
    constexpr int kUpdates = 2000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        auto next = std::chrono::steady_clock::now();
        std::string code = "005930";
        for (int n = 0; n < kUpdates; ++n) {
            if (n % 200 == 0) {
                code = (n / 200) % 2 ? "000660" : "005930";
                Snapshot s;
                s.code = code;
                s.quote = code == "005930" ? Quote{} : Quote{.price = 100000, .ask = 100500, .bid = 100000};
                s.hmap = MapText({{s.quote.ask + 500, 0, 10}, {s.quote.bid - 500, 20, 0}});
                book->OnPacket(SnapshotPacket(s));
            }
            const int base = code == "005930" ? 10000 : 100000;
            char time[16];
            std::snprintf(time, sizeof time, "%06d", 90000 + n);
            book->OnPacket(
                Feed(code, "HOGA",
                     LevelLine(time, {{base + 50 + n % 7 * 50, base - n % 5 * 50, n % 300 + 1, n % 400 + 1}})));
            if (n % 10 == 0)
                book->OnPacket(Feed(code, "CPRC", QuoteText(Quote{.time = 90000 + n, .price = base, .code = code})));
            next += 1ms;
            std::this_thread::sleep_until(next);
        }
        done = true;
    });
    int rounds = 0;
    while (!done) {
        book.Grab();
        book->CheckHover({170, 30 + rounds % 700});
        if (rounds % 5 == 0)
            book->SetHolding(rounds % 10 ? std::optional<CJanData>() : std::optional<CJanData>(CJanData{}));
        ++rounds;
        ovp::test::ServeFor(5ms);
    }
    worker.join();
    // The last update: 000660 (the tenth stock change), time 09:00 + 1999 → "091999".
    ASSERT_TRUE(ovp::test::ServeUntil([&] { return book->Shown()->timeText == u"091999"; }));
    const auto shown = book->Shown();
    EXPECT_EQ(shown->code, u"000660");
    EXPECT_EQ(shown->asks[0].price, 100000 + 50 + 1999 % 7 * 50);
    EXPECT_EQ(shown->bids[0].qty, 1999 % 400 + 1);
    EXPECT_GT(book->TakePaints(), 0);
    EXPECT_GT(rounds, 10);
}

}  // namespace
}  // namespace ovui
