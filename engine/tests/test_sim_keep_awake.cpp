// The engine keeps the machine awake while it trades: once its account is confirmed it holds a
// logind sleep lock, and it gives the lock back when it closes. logind is a double on a D-Bus of
// the test's own, which the engine reaches as its system bus.
#include <cstdlib>

#include <QProcess>

#include "engine/tests/InProcessEngineTest.h"

namespace ove {
namespace {

using namespace std::chrono_literals;

class KeepAwake : public test::InProcessEngineTest {
protected:
    static void SetUpTestSuite() { StartApp("sim_keep_awake"); }

    void SetUp() override
    {
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(5000)) << "dbus-daemon";
        QString address;
        ASSERT_TRUE(Line(bus, address));
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8().constData(), 1);
        login1.start(QString::fromUtf8(std::getenv("OV_BIN_DIR")) + QStringLiteral("/login1_double"), {address});
        ASSERT_TRUE(login1.waitForStarted(5000));
        QString ready;
        ASSERT_TRUE(Line(login1, ready));
        ASSERT_EQ(ready, QStringLiteral("READY"));
        InProcessEngineTest::SetUp();
    }
    void TearDown() override
    {
        InProcessEngineTest::TearDown();
        for (QProcess* p : {&login1, &bus}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
        }
    }
    // The next line of a peer's output, serving the engine's messages while it waits.
    static bool Line(QProcess& p, QString& line)
    {
        if (!test::PumpUntil([&] { return p.canReadLine() || p.waitForReadyRead(10); }, 10s) || !p.canReadLine())
            return false;
        line = QString::fromUtf8(p.readLine()).trimmed();
        return true;
    }

    QProcess bus;
    QProcess login1;
};

TEST_F(KeepAwake, TheLockIsHeldWhileTradingAndGivenBackAtTheClose)
{
    EXPECT_FALSE(login1.canReadLine());  // nothing before the account is confirmed
    {
        std::lock_guard lock(frame->EngineMutex());
        frame->Core().OnAccountConfirmed(false);
    }
    QString line;
    ASSERT_TRUE(Line(login1, line));
    EXPECT_TRUE(line.startsWith(QStringLiteral("INHIBIT sleep:idle|OVE1|"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("|block"))) << line.toStdString();
    frame->Core().Close();
    ASSERT_TRUE(Line(login1, line));
    EXPECT_EQ(line, QStringLiteral("RELEASED block"));
}

}  // namespace
}  // namespace ove
