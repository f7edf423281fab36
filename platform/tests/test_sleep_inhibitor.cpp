// The sleep inhibitor against a D-Bus of the test's own: a dbus-daemon started here, with a
// logind double that hands out socket ends for its locks and says when a lock's end is closed.
#include "platform/os/SleepInhibitor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QProcess>
#include <QString>

namespace {

using State = ovp::SleepInhibitor::State;

bool ReadLine(QProcess& p, QString& line, int ms = 10000)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(ms))
            return false;
    line = QString::fromUtf8(p.readLine()).trimmed();
    return true;
}

class SleepInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus_.waitForStarted(5000)) << "dbus-daemon";
        ASSERT_TRUE(ReadLine(bus_, address_));
        ASSERT_FALSE(address_.isEmpty());
    }
    void TearDown() override
    {
        for (QProcess* p : {&login1_, &bus_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    void StartLogind(bool refuseBlock)
    {
        const char* bin = std::getenv("OV_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        QStringList args{address_};
        if (refuseBlock)
            args << QStringLiteral("--refuse-block");
        login1_.start(QString::fromUtf8(bin) + QStringLiteral("/login1_double"), args);
        ASSERT_TRUE(login1_.waitForStarted(5000));
        QString ready;
        ASSERT_TRUE(ReadLine(login1_, ready));
        ASSERT_EQ(ready, QStringLiteral("READY"));
    }
    // The double's next line, or "(none)".
    QString Next()
    {
        QString line;
        return ReadLine(login1_, line) ? line : QStringLiteral("(none)");
    }

    QProcess bus_;
    QProcess login1_;
    QString address_;
};

TEST_F(SleepInhibitorTest, BlockModeWhileHeldAndGivenBackOnRelease)
{
    StartLogind(false);
    {
        ovp::SleepInhibitor awake(QStringLiteral("OVE1"), QStringLiteral("trading"), address_);
        EXPECT_EQ(awake.Acquire(), State::Blocking);
        EXPECT_EQ(Next(), QStringLiteral("INHIBIT sleep:idle|OVE1|trading|block"));
        EXPECT_EQ(awake.Acquire(), State::Blocking);  // held: not asked again
        awake.Release();
        EXPECT_EQ(awake.state(), State::Released);
        EXPECT_EQ(Next(), QStringLiteral("RELEASED block"));
        EXPECT_EQ(awake.Acquire(), State::Blocking);
        EXPECT_EQ(Next(), QStringLiteral("INHIBIT sleep:idle|OVE1|trading|block"));
    }
    // The end of the holder gives the lock back too.
    EXPECT_EQ(Next(), QStringLiteral("RELEASED block"));
}

TEST_F(SleepInhibitorTest, DelayModeWhereBlockIsRefused)
{
    StartLogind(true);
    ovp::SleepInhibitor awake(QStringLiteral("OVE1"), QStringLiteral("trading"), address_);
    EXPECT_EQ(awake.Acquire(), State::Delaying);
    EXPECT_EQ(Next(), QStringLiteral("INHIBIT sleep:idle|OVE1|trading|block"));
    EXPECT_EQ(Next(), QStringLiteral("INHIBIT sleep|OVE1|trading|delay"));
    awake.Release();
    EXPECT_EQ(Next(), QStringLiteral("RELEASED delay"));
}

TEST_F(SleepInhibitorTest, WithoutLogindNothingIsHeldAndTheReasonIsKept)
{
    // A bus where nobody owns login1.
    ovp::SleepInhibitor awake(QStringLiteral("OVE1"), QStringLiteral("trading"), address_);
    EXPECT_EQ(awake.Acquire(), State::Unavailable);
    EXPECT_TRUE(awake.lastError().contains(QStringLiteral("ServiceUnknown"))) << awake.lastError().toStdString();
    awake.Release();
    EXPECT_EQ(awake.state(), State::Unavailable);

    // No bus at all.
    const std::string missing = "unix:path=" + (std::filesystem::temp_directory_path() / "no-such-bus").string();
    ovp::SleepInhibitor nobus(QStringLiteral("OVE1"), QStringLiteral("trading"), QString::fromStdString(missing));
    EXPECT_EQ(nobus.Acquire(), State::Unavailable);
    EXPECT_FALSE(nobus.lastError().isEmpty());
}

}  // namespace
