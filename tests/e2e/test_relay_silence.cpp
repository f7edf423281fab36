// The real OV2 against ovsim's relay server that keeps the connection open but falls silent: OV2
// notices it within two keep-alive periods, says so in its log strip, connects again and logs in
// at the relay anew.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/relay/RelayServer.h"
#include "tests/e2e/E2eSupport.h"

namespace {

using namespace e2e;
class RelaySilence : public ChainTest {
protected:
    // The sessions that logged in as the user interface (kind 1), in order.
    std::vector<int> UiLoginSessions() const
    {
        std::vector<int> out;
        for (const auto& r : relay->Packets())
            if (RelayServer::Kind(r.text) == 1)
                out.push_back(r.session);
        return out;
    }
};

constexpr const char* kLoggedIn = "log 4 오르반트레이더 로그인 성공";
constexpr const char* kLost = "log 0 오르반트레이더와의 접속이 끊겼습니다. 1초후 재접속합니다.";

TEST_F(RelaySilence, ASilentRelayIsLeftToldAndLoggedInAgain)
{
    StageTestEngine();
    Ov2 ov2(folder, "ov2", Args(), {});
    ASSERT_TRUE(ov2.WaitSaid("main window shown", 40s)) << ov2.Log();
    ASSERT_TRUE(ov2.WaitSaid(kLoggedIn, 40s)) << ov2.Log();
    ASSERT_EQ(UiLoginSessions().size(), 1u);
    const int first = UiLoginSessions().front();

    // The relay keeps the connection open, records what arrives and answers nothing. The
    // keep-alive runs every 10 s: one goes out unanswered, and a whole period later without a
    // byte the connection is dropped (10-20 s after the relay fell silent).
    relay->SetFaults(RelayFaults{.silent = true});
    const std::size_t packetsBefore = relay->Packets().size();
    ASSERT_TRUE(ov2.WaitSaid(kLost, 60s)) << ov2.Log();
    EXPECT_TRUE(ov2.Running());
    EXPECT_EQ(ov2.Count(kLost), 1u);
    // The unanswered keep-alive went out on the first session while the relay was silent.
    const auto packets = relay->Packets();
    EXPECT_TRUE(
        std::any_of(packets.begin() + static_cast<std::ptrdiff_t>(packetsBefore), packets.end(),
                    [&](const Received& r) { return r.session == first && RelayServer::Kind(r.text) == 900000; }));

    // The relay speaks again: a second later OV2 connects anew and logs in on a new session, and
    // the answer arrives.
    relay->SetFaults(RelayFaults{});
    ASSERT_TRUE(WaitUntil([&] { return UiLoginSessions().size() >= 2; }, 30s)) << ov2.Log();
    const auto logins = UiLoginSessions();
    EXPECT_GT(logins[1], first);
    ASSERT_TRUE(WaitUntil([&] { return ov2.Count(kLoggedIn) >= 2; }, 30s)) << ov2.Log();
    EXPECT_EQ(RelayServer::Tag(UiPackets().front().text, "OVSEQ"), std::to_string(kMember));
    // The old session is closed at the relay: only the new one stays open for the user interface.
    EXPECT_TRUE(WaitUntil([&] { return relay->Sessions() == 1; }, 10s)) << relay->Sessions();
    EXPECT_TRUE(ov2.Running());
}

}  // namespace
