// The sleep inhibitor against a D-Bus of the test's own: a dbus-daemon started here, with a
// logind double that hands out socket ends for its locks and says when a lock's end is closed.
#include "platform/os/SleepInhibitor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QString>

#include "platform/testing/PeerProcess.h"

namespace {

using namespace std::chrono_literals;
using State = ovp::SleepInhibitor::State;
using ovp::test::PeerProcess;

// Each test gets a bus of its own: SetUp starts the daemon and keeps its address, StartLogind puts
// the double on that bus, and Next reads what the double reports. A test that leaves out
// StartLogind has a bus without login1 and no process for Next to read from.
class SleepInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The daemon prints its address to descriptor 1, its standard output, where the read below
        // picks it up. Without forking, the process started here is the daemon itself.
        bus_ = std::make_unique<PeerProcess>("dbus-daemon",
                                             std::vector<std::string>{"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus_->Started()) << "dbus-daemon";
        std::string address;
        ASSERT_TRUE(bus_->TryReadLine(address, 10s));
        ASSERT_FALSE(address.empty());
        address_ = QString::fromStdString(address);
    }
    void TearDown() override
    {
        // The double goes first, while the bus it talks to is still there.
        login1_.reset();
        bus_.reset();
    }
    void StartLogind(bool refuseBlock)
    {
        const char* bin = std::getenv("OV_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        std::vector<std::string> args{address_.toStdString()};
        if (refuseBlock)
            args.push_back("--refuse-block");
        login1_ = std::make_unique<PeerProcess>(std::string(bin) + "/login1_double", args);
        ASSERT_TRUE(login1_->Started());
        // READY is consumed here, so the first Next in a test returns the first lock report.
        ASSERT_EQ(Next(), "READY");
    }
    // The double's next line, or "(none)".
    std::string Next()
    {
        std::string line;
        // A silent double costs ten seconds and then gives a text that matches no expected line,
        // so the test fails instead of hanging.
        return login1_->TryReadLine(line, 10s) ? line : "(none)";
    }

    std::unique_ptr<PeerProcess> bus_;
    std::unique_ptr<PeerProcess> login1_;
    QString address_;
};

TEST_F(SleepInhibitorTest, BlockModeWhileHeldAndGivenBackOnRelease)
{
    StartLogind(false);
    {
        ovp::SleepInhibitor awake(QStringLiteral("OVE1"), QStringLiteral("trading"), address_);
        EXPECT_EQ(awake.Acquire(), State::Blocking);
        EXPECT_EQ(Next(), "INHIBIT sleep:idle|OVE1|trading|block");
        EXPECT_EQ(awake.Acquire(), State::Blocking);  // held: not asked again
        awake.Release();
        EXPECT_EQ(awake.state(), State::Released);
        // Had the repeated Acquire sent a request, another INHIBIT line would arrive here in place
        // of the release.
        EXPECT_EQ(Next(), "RELEASED block");
        EXPECT_EQ(awake.Acquire(), State::Blocking);
        EXPECT_EQ(Next(), "INHIBIT sleep:idle|OVE1|trading|block");
    }
    // The end of the holder gives the lock back too.
    EXPECT_EQ(Next(), "RELEASED block");
}

TEST_F(SleepInhibitorTest, DelayModeWhereBlockIsRefused)
{
    StartLogind(true);
    ovp::SleepInhibitor awake(QStringLiteral("OVE1"), QStringLiteral("trading"), address_);
    EXPECT_EQ(awake.Acquire(), State::Delaying);
    EXPECT_EQ(Next(), "INHIBIT sleep:idle|OVE1|trading|block");
    // The double reports the refused request as well, so both attempts appear in order. logind
    // grants delay locks only for sleep and shutdown, hence no idle in the second one.
    EXPECT_EQ(Next(), "INHIBIT sleep|OVE1|trading|delay");
    awake.Release();
    EXPECT_EQ(Next(), "RELEASED delay");
}

TEST_F(SleepInhibitorTest, WithoutLogindNothingIsHeldAndTheReasonIsKept)
{
    // A bus where nobody owns login1.
    ovp::SleepInhibitor awake(QStringLiteral("OVE1"), QStringLiteral("trading"), address_);
    EXPECT_EQ(awake.Acquire(), State::Unavailable);
    EXPECT_TRUE(awake.lastError().contains(QStringLiteral("ServiceUnknown"))) << awake.lastError().toStdString();
    awake.Release();
    // Releasing when nothing was obtained keeps Unavailable; the state does not turn into
    // Released.
    EXPECT_EQ(awake.state(), State::Unavailable);

    // No bus at all.
    const std::string missing = "unix:path=" + (std::filesystem::temp_directory_path() / "no-such-bus").string();
    ovp::SleepInhibitor nobus(QStringLiteral("OVE1"), QStringLiteral("trading"), QString::fromStdString(missing));
    EXPECT_EQ(nobus.Acquire(), State::Unavailable);
    // Only the presence of a reason is checked, not its wording.
    EXPECT_FALSE(nobus.lastError().isEmpty());
}

}  // namespace
