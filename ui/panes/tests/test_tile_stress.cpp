// The stock-list pane's tile view under a quote storm: ovsim's relay plays a market of 2,500
// stocks at 1,000 trades a second while the hub's dispatch thread takes every quote, the tiles
// repaint and the categories switch. The sanitizer builds watch for races and bad reads; at the
// end every tile shows the last quote of its stock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "common/ui/tiles/COVTile.h"
#include "platform/clock/Clock.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "sim/market/MarketFeed.h"
#include "sim/market/MarketRelay.h"
#include "sim/relay/RelayServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/relay/CRelaySession.h"
#include "ui/panes/COVWnd.h"
#include "ui/panes/tests/PaneRig.h"

namespace ovui::test {
namespace {
namespace fs = std::filesystem;

// Routes relay packets into the hub's queue (its dispatch thread handles them) and posts the
// hub's notices to the pane, as the program does.
class Host : public CRelaySession::Host, public HubWindows {
public:
    void Log(int, const std::u16string&) override {}
    void ClearIncoming() override {}
    bool EngineLoggedIn() override { return false; }
    bool HubLoggedIn() override { return hub && hub->LoggedIn(); }
    void Deliver(std::unique_ptr<ov::Packet> p) override { hub->Push(std::move(p)); }
    void QuoteChanged(const std::u16string&) override
    {
        ++quotes;
        if (list)
            ovp::PostMessage(list, ov::link::UM_PACKET, 2002, 0);
    }

    CDataHub* hub = nullptr;
    std::atomic<int> quotes{0};
};

TEST(TileStress, QuotesAtAThousandASecondWhileTilesRepaintAndCategoriesSwitch)
{
    ovp::test::OffscreenApp();
    ovp::ManualClock clock{1000};
    ovp::SetClockForTesting(&clock);
    const fs::path folder = fs::temp_directory_path() / ("ov-tile-stress-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        MarketConfig c;
        c.seed = 7;
        c.rate = 1000;
        MarketFeed feed(c);
        ::RelayServer relay(::RelayOptions{});
        MarketRelay market(relay, feed);
        Host host;
        CDataHub hub(folder, host, 20261214);
        host.hub = &hub;
        hub.StartThread();
        CRelaySession session("127.0.0.1", relay.Port(), 1234, host);
        ovp::test::Offscreen<COVWnd> list(PaneHost{hub, [&](const ov::Packet& p) { return session.SendPacket(p); }},
                                          folder / "layouts");
        list->resize(1200, 800);
        host.list = list.handle();
        auto& pane = *list;
        session.Start();
        ASSERT_TRUE(ovp::test::ServeUntil([&] { return hub.LoggedIn() && hub.StocksByName().size() == 2500; }, 30s));

        feed.Start();
        // Five category switches, each served for a while as quotes stream; between them the
        // tile order changes by the sort bar.
        const ov::Category categories[] = {ov::category::kSurge, ov::category::kBox, ov::category::kNewListing,
                                           ov::category::kMaterial, ov::category::kSurge};
        int sortX = 50;
        for (const ov::Category category : categories) {
            const int before = host.completed;
            hub.ResetCategory(category);
            pane.RequestCategory();
            ASSERT_TRUE(ovp::test::ServeUntil([&] { return host.completed > before; }, 30s)) << category;
            ovp::test::ServeFor(600ms);
            pane.ClickSortBar(sortX);
            sortX = (sortX + 100) % 400;
            (void)list.Grab();
        }
        feed.Stop();
        EXPECT_GT(host.quotes.load(), 0);

        // Once the last quotes are handled, every tile shows its stock's last price.
        const auto tilesSettled = [&] {
            // Every record, with a tile window or not.
            const auto& tiles = pane.Tiles()->Records();
            if (tiles.empty())
                return false;
            for (const auto& tile : tiles) {
                const ov::tiles::TileData* d = tile.get();
                if (!d || !d->quote)
                    return false;
                const int stock = feed.Model().Find(ovp::Utf16ToUtf8(d->shcode));
                if (stock < 0 || d->quote->price != feed.Model().Quote(stock).price)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(ovp::test::ServeUntil(tilesSettled, 30s));
        hub.StopThread();
    }
    ovp::SetClockForTesting(nullptr);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace ovui::test
