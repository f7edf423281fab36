// The fixture of the outage roads: every real program logged in, the relay server and the broker
// made to go away and come back, and what the relay and the broker then hold.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <functional>

#include "tests/e2e/DesktopChain.h"

namespace e2e::outage {

using Clock = std::chrono::steady_clock;

// OV2 and its engine run their back-offs and long waits (the relay's and the broker's retries, the
// night maintenance's wait, an engine's restart) this many times faster; a road waits out the same
// share of them, so a minute's outage takes seconds and its counts hold as they would in a minute.
inline constexpr int kTimeScale = 5;
constexpr std::chrono::milliseconds Scaled(std::chrono::milliseconds wait)
{
    return wait / kTimeScale;
}

inline constexpr const char* kEngineAway = "[99970]오르반트레이더 서버와 연결할 수 없습니다.";
inline constexpr const char* kEngineBack = "[99971]오르반트레이더 서버에 다시 연결되었습니다.";
inline constexpr const char* kEngineRetry = "OVE1: relay server not reached; next try in";
inline constexpr const char* kReported = "log 2 오르반트레이더를 시작합니다.";
inline constexpr const char* kSold = "[매도체결] 삼성전자";
inline constexpr const char* kEngineUp = "OVE1: running as member 1234";
inline constexpr const char* kBrokerLost = "증권사와의 연결이 끊겼습니다.! 잠시후 재접속 시도 합니다.";
inline constexpr const char* kBrokerFailed = "증권사와의 연결에 실패 했습니다";
inline constexpr const char* kBrokerNotReached = "OVE1: broker's server not reached";
inline constexpr const char* kNightWait = "OV2: the broker's night maintenance: the engine starts again in 5 minutes";
inline constexpr const char* kEngineHidden = "OVE1: the frame is hidden";
inline constexpr const char* kUiLoggedIn = "log 4 오르반트레이더 로그인 성공";

class RelayOutage : public DesktopChain {
protected:
    RelayOutage() { timeScale = kTimeScale; }
    // The demo's holding of 삼성전자 (35 shares at 72,000) with its stored rule: stop at -3 %.
    void PrepareBroker() override { OpenDesk(false).Hold("005930", 35, 72000); }

    // The engine's process, from its published window; 0 when none is up.
    static pid_t EnginePid()
    {
        for (const auto& w : ovp::EnumPublishedWindows(ov::link::kEngineFrameClass, {}))
            return static_cast<pid_t>(w.hwnd.pid());
        return 0;
    }
    // The engine's logons at the relay (kind 5001), one per session.
    std::size_t EngineLogons() const
    {
        std::size_t n = 0;
        for (const auto& r : relay->Packets())
            n += RelayServer::Kind(r.text) == 5001;
        return n;
    }
    // The engine's packets at the relay that tell of the stop's sale of 삼성전자: the order (1006
    // with STEP CUT), the fill (5005) and the rule's end (1006 with FIN), with the session each
    // came on.
    struct SaleReports {
        std::vector<int> cut, fill, fin;
    };
    SaleReports SaleReportsAtRelay() const
    {
        SaleReports out;
        for (const auto& r : relay->Packets()) {
            const int kind = RelayServer::Kind(r.text);
            if (kind == 5005)
                out.fill.push_back(r.session);
            else if (kind == 1006 && RelayServer::Tag(r.text, "SHCODE") == "005930") {
                if (RelayServer::Tag(r.text, "STEP") == "CUT")
                    out.cut.push_back(r.session);
                if (RelayServer::Tag(r.text, "FIN") == "1")
                    out.fin.push_back(r.session);
            }
        }
        return out;
    }
    // The relay's packets as text, for a failure's message.
    std::string RelayTexts() const
    {
        std::string out;
        for (const auto& r : relay->Packets())
            out += std::to_string(r.session) + ": " + r.text + "\n";
        return out;
    }
    // A trade at 69,500 (below 72,000 -3 %) is sent until the engine sells; the desk fills it.
    void TheStopSells(Ov2& ov2)
    {
        bool delivered = false;
        ASSERT_TRUE(WaitUntil(
            [&] {
                delivered = desk->SendQuote({.code = "005930", .price = 69500}) || delivered;
                return WaitUntil([&] { return !Sells().empty(); }, 2s);
            },
            60s))
            << "quote delivered: " << delivered << ", orders: " << desk->Orders().size() << "\n"
            << ov2.Log();
        desk->FillAll();
        EXPECT_TRUE(ov2.WaitSaid(kSold, 30s)) << ov2.Log();
        const auto sells = Sells();
        ASSERT_EQ(sells.size(), 1u);
        EXPECT_EQ(sells[0].qty, 35);
    }
    std::vector<SimOrderDesk::Order> Sells() const
    {
        std::vector<SimOrderDesk::Order> out;
        for (const auto& o : desk->Orders())
            if (o.side == '1' && o.code == "005930")
                out.push_back(o);
        return out;
    }
    // Nothing told the user the engine failed, the program must close or be reinstalled.
    static void ExpectNoFalseAlarm(const Ov2& ov2)
    {
        for (const char* alarm :
             {"서버접속 실패", "다시설치", "증권사 접속에 실패하였습니다", "the engine did not come up"})
            EXPECT_FALSE(ov2.Said(alarm)) << alarm << "\n" << ov2.Log();
    }
    // OV2 up with the engine logged in at the broker and on at the relay with its rules; the
    // market stands still, so only the test's quote can reach the stop line. On a display of its
    // own when the test looks at the screen.
    enum class Screen { Offscreen, Shown };
    std::unique_ptr<Ov2> StartLoggedIn(Screen screen = Screen::Offscreen)
    {
        feed->Stop();
        auto ov2 = screen == Screen::Shown ? StartOnDisplay() : StartOv2();
        EXPECT_TRUE(ov2->WaitSaid(kReported, 90s)) << ov2->Log();
        EXPECT_TRUE(WaitUntil([&] { return EngineLogons() >= 1 && EnginePid() > 0; }, 30s)) << ov2->Log();
        return ov2;
    }
    // The broker's server away for a minute as `away` makes it (its connects refused, or each
    // connection taken and closed at once) and back: the engine that lost the session makes way
    // for one engine, which waits with the login it had and tries again less often, told once;
    // OV2 starts no other and ends none; once the server serves again that engine logs in.
    void OneEngineWaitsOutTheBrokerAMinute(Ov2& ov2, const std::function<void(bool)>& away)
    {
        // The engine is up whole (its feeds registered, then its frame put away): what follows is
        // the loss of a session.
        ASSERT_TRUE(ov2.WaitSaid(kEngineHidden, 30s)) << ov2.Log();
        const pid_t first = EnginePid();
        const std::size_t enginesUp = ov2.Count(kEngineUp);

        away(true);
        const auto gone = Clock::now();
        ASSERT_TRUE(ov2.WaitSaid(kBrokerLost, 90s)) << ov2.Log();
        pid_t second = 0;
        ASSERT_TRUE(WaitUntil([&] { return (second = EnginePid()) > 0 && second != first; }, 60s)) << ov2.Log();
        ASSERT_TRUE(ov2.WaitSaid(kBrokerNotReached, 60s)) << ov2.Log();
        ASSERT_TRUE(ov2.WaitSaid(kBrokerFailed, 30s)) << ov2.Log();
        // A minute away (scaled), and a second try failed meanwhile (each try waits out the
        // library's connect time, which is not scaled).
        ASSERT_TRUE(
            WaitUntil([&] { return Clock::now() - gone >= Scaled(60s) && ov2.Count(kBrokerNotReached) >= 2; }, 70s))
            << ov2.Log();
        EXPECT_EQ(EnginePid(), second) << ov2.Log();
        EXPECT_EQ(ov2.Count(kEngineUp), enginesUp + 1) << ov2.Log();
        EXPECT_EQ(ov2.Count(kBrokerFailed), 1u) << ov2.Log();
        EXPECT_EQ(ov2.Count(kBrokerLost), 1u) << ov2.Log();

        away(false);
        ASSERT_TRUE(WaitUntil([&] { return ov2.Count(kReported) >= 2; }, 90s)) << ov2.Log();
        std::this_thread::sleep_for(5s);
        EXPECT_EQ(EnginePid(), second) << ov2.Log();
        EXPECT_TRUE(ovp::IsProcessAlive(second));
        EXPECT_EQ(ov2.Count(kEngineUp), enginesUp + 1) << ov2.Log();
        EXPECT_EQ(ov2.Count(kReported), 2u) << ov2.Log();
        EXPECT_EQ(ov2.Count(kBrokerLost), 1u) << ov2.Log();
        EXPECT_TRUE(ov2.Running());
        ExpectNoFalseAlarm(ov2);
    }
    // OV2 logged in at the relay again (its second login), with no stock chosen since: the shown
    // stock's header and book follow the market's trades within moments of that login. The band's
    // header (x 10-486, y 33-55 of the view) and the book's ladder are looked at on the screen.
    void TheShownStockFollowsTheMarketAfterTheLogin(Ov2& ov2)
    {
        ASSERT_TRUE(WaitUntil([&] { return ov2.Count(kUiLoggedIn) >= 2; }, 60s)) << ov2.Log();
        const auto login = Clock::now();
        ASSERT_FALSE((window = MainWindow()).isEmpty());
        const QRect header(4 + 10, 4 + 33, 476, 22), ladder(4, 4 + 62, 349, 800);
        const QImage before = Shot(window, "relay-back-before.png");
        ASSERT_FALSE(before.isNull());
        const int price = feed->Model().Quote(feed->Model().Find("005930")).price;
        bool headerMoved = false, bookMoved = false;
        int trades = 0;
        WaitUntil(
            [&] {
                // A trade 3 % under or over the price, by turns, the book's best levels around it.
                feed->Place("005930", price * (++trades % 2 ? 97 : 103) / 100, 0, 0, 0, 0);
                const QImage now = Shot(window, "relay-back-after.png");
                headerMoved = headerMoved || now.copy(header) != before.copy(header);
                bookMoved = bookMoved || now.copy(ladder) != before.copy(ladder);
                return headerMoved && bookMoved;
            },
            20s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - login);
        EXPECT_TRUE(headerMoved) << "the header stands still after the login\n" << ov2.Log();
        EXPECT_TRUE(bookMoved) << "the book stands still after the login\n" << ov2.Log();
        // Asked again at the login, the screen follows within a second; the bound leaves room
        // for the pictures taken meanwhile.
        EXPECT_LT(took, 10s) << took.count() << " ms";
        EXPECT_EQ(ov2.Count(kUiLoggedIn), 2u) << ov2.Log();
    }
    // The relay is back: the engine logs on again by itself, says so, and a trade below the stop
    // line sells the holding once.
    void RelayBackAndTheStopSells(Ov2& ov2, std::size_t logonsBefore)
    {
        relay->SetFaults(RelayFaults{});
        ASSERT_TRUE(WaitUntil([&] { return EngineLogons() > logonsBefore; }, 40s)) << ov2.Log();
        ASSERT_TRUE(ov2.WaitSaid(kEngineBack, 30s)) << ov2.Log();
        // The logon's answer gave the engine its rules back (its registration of the feed may
        // come a moment later).
        TheStopSells(ov2);
    }
};

}  // namespace e2e::outage
