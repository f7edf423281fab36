// The engine keeps the machine awake while it trades: once its account is confirmed it holds a
// logind sleep lock, and it gives the lock back when it closes. logind is a double on a D-Bus of
// the test's own, which the engine reaches as its system bus.
#include <cstdlib>

#include "engine/tests/InProcessEngineTest.h"
#include "platform/testing/PeerProcess.h"

namespace ove {
namespace {

using namespace std::chrono_literals;

class KeepAwake : public test::InProcessEngineTest {
protected:
    static void SetUpTestSuite() { StartApp("sim_keep_awake"); }

    void SetUp() override
    {
        bus = std::make_unique<ovp::test::PeerProcess>(
            "dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus->Started()) << "dbus-daemon";
        std::string address;
        ASSERT_TRUE(Line(*bus, address));
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        login1 = std::make_unique<ovp::test::PeerProcess>(std::string(std::getenv("OV_BIN_DIR")) + "/login1_double",
                                                          std::vector<std::string>{address});
        ASSERT_TRUE(login1->Started());
        std::string ready;
        ASSERT_TRUE(Line(*login1, ready));
        ASSERT_EQ(ready, "READY");
        InProcessEngineTest::SetUp();
    }
    void TearDown() override
    {
        InProcessEngineTest::TearDown();
        login1.reset();
        bus.reset();
    }
    // The next line of a peer's output, serving the engine's messages while it waits.
    static bool Line(ovp::test::PeerProcess& p, std::string& line)
    {
        return test::PumpUntil([&] { return p.TryReadLine(line); }, 10s);
    }

    std::unique_ptr<ovp::test::PeerProcess> bus;
    std::unique_ptr<ovp::test::PeerProcess> login1;
};

TEST_F(KeepAwake, TheLockIsHeldWhileTradingAndGivenBackAtTheClose)
{
    std::string line;
    EXPECT_FALSE(login1->TryReadLine(line, 0ms)) << line;  // nothing before the account is confirmed
    {
        std::lock_guard lock(frame->EngineMutex());
        frame->Core().OnAccountConfirmed(false);
    }
    ASSERT_TRUE(Line(*login1, line));
    EXPECT_TRUE(line.starts_with("INHIBIT sleep:idle|OVE1|")) << line;
    EXPECT_TRUE(line.ends_with("|block")) << line;
    frame->Core().Close();
    ASSERT_TRUE(Line(*login1, line));
    EXPECT_EQ(line, "RELEASED block");
}

}  // namespace
}  // namespace ove
