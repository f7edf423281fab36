// A watch-list add into a 500-stock group while quotes arrive at 1,000 a second: how long the
// main view's command holds the data hub's lock (the group's codes edited under it, the shown
// category's arrival count restarted) against the hub's bare dispatch of one quote (2002 CPRC of a
// shown record), both measured on the calling thread in the same run while a feeder thread keeps
// handing the hub 1,000 quotes a second of the group's stocks. Each add is undone by a removal in
// the next iteration, so the group stays at 500 and 501 stocks.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <unistd.h>

#include "platform/text/Codepage.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/hub/GroupCodes.h"
#include "ui/core/tests/QuietHubWindows.h"

namespace {

namespace fs = std::filesystem;
constexpr int kStocks = 500;

std::u16string Code(int n)
{
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 100000 + n);
    return ovp::Utf8ToUtf16(code);
}

ov::Packet Quote(int n, int price)
{
    return ov::Packet(u"<PKT><GBN>2002</GBN><RES>cprc</RES><STKCD>" + Code(n) + u"</STKCD><DATA>093001|2|500|0.7|" +
                      ovp::Utf8ToUtf16(std::to_string(price)) + u"</DATA></PKT>");
}

fs::path NewFolder()
{
    const fs::path folder = fs::temp_directory_path() / ("bench-watch-list-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

// A logged-in hub whose selected group holds 500 stocks, shown as the category on screen, and a
// thread handing it 1,000 quotes a second of those stocks.
class QuotedHub {
public:
    QuotedHub() : folder_(NewFolder()), hub_(folder_, windows_, 20261215)
    {
        std::u16string codes;
        for (int n = 0; n < kStocks; ++n)
            codes += Code(n) + u",";
        hub_.ProcessPacket(ov::Packet(u"<PKT><GBN>1</GBN><RTN>OK</RTN><DT>20261215093000</DT><MYS>|1|1|관심종목|" +
                                      codes + u"\n</MYS></PKT>"));
        hub_.ResetCategory(ov::category::kFavorites);
        for (int n = 0; n < kStocks; ++n)
            hub_.ProcessPacket(ov::Packet(u"<PKT><GBN>3009</GBN><SHCODE>" + Code(n) +
                                          u"</SHCODE><HNAME>x</HNAME><CPKT>|093000|2|500|0.7|10000</CPKT></PKT>"));
        group_ = hub_.Favorites().front();
        feeder_ = std::thread([this] {
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; !stop_; ++i) {
                hub_.ProcessPacket(Quote(i % kStocks, 10000 + 10 * (i % 7)));
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~QuotedHub()
    {
        stop_ = true;
        feeder_.join();
        fs::remove_all(folder_);
    }
    ovui::CDataHub& Hub() { return hub_; }
    const ov::Packet& Group() const { return group_; }

private:
    fs::path folder_;
    ovui::QuietHubWindows windows_;
    ovui::CDataHub hub_;
    ov::Packet group_{ov::kind::kPlain};
    std::atomic<bool> stop_{false};
    std::thread feeder_;
};

QuotedHub& Shared()
{
    static QuotedHub hub;
    return hub;
}

// The command's step under the hub's lock: the new code appended unless listed (or, every other
// time, removed again), with the command's own look-up and removal.
void BM_WatchListAddUnder1000QuotesPerSecond(benchmark::State& state)
{
    QuotedHub& q = Shared();
    const std::u16string added = u"005930";
    bool add = true;
    for (auto _ : state) {
        // As the view's command edits the codes (ListCommands.cpp): an add unless listed, a removal.
        const auto changed = q.Hub().ChangeGroupCodes(q.Group(), [&](std::u16string& codes) {
            if (!add) {
                codes = ovui::GroupWithoutCode(codes, added);
                return true;
            }
            if (ovui::GroupHasCode(codes, added))
                return false;
            codes += added + u",";
            return true;
        });
        add = !add;
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WatchListAddUnder1000QuotesPerSecond);

// The hub's bare dispatch of one quote of a shown stock, with the same feed running.
void BM_HubBareDispatch(benchmark::State& state)
{
    QuotedHub& q = Shared();
    int i = 0;
    for (auto _ : state)
        q.Hub().ProcessPacket(Quote(i++ % kStocks, 10000));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HubBareDispatch);

}  // namespace

BENCHMARK_MAIN();
