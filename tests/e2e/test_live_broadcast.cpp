// The live broadcast with the real programs: once the real OVE1 has logged in, OV2 asks ovsim's
// relay for the member's consent, which has none to give yet, and shows the consent page once,
// also when a relay login asks again while it is up;
// the relay's broadcast request starts the live-program stand-in from the program folder, whose
// start OV2 reports (8005), and the relay's end of the broadcast ends it (8006). It runs under Xvfb
// and pictures the consent page and the live layout. (As root with the web engine's sandbox on:
// test_live_sandbox.cpp.)
#include <gtest/gtest.h>

#include "platform/process/ProcessControl.h"
#include "sim/relay/RelayLive.h"
#include "tests/e2e/Desktop.h"
#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

TEST_F(LoggedInChain, TheConsentPageShowsOnceAndTheRelayStartsAndStopsTheLiveProgram)
{
    fs::create_symlink(Bin() / "OVELive", folder / "OVELive");
    const fs::path liveLog = folder / "ovelive.log";
    LoggedInChain::live.reset();
    RelayLive live(*relay, LiveOptions{.consent = std::nullopt, .eventSeq = 41});
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ready()) << "Xvfb did not start";
    const Desktop desktop(xvfb.Display());
    auto ov2 = StartOv2({{"OVELIVE_LOG", QString::fromStdString(liveLog.string())},
                         {"QT_QPA_PLATFORM", "xcb"},
                         {"DISPLAY", xvfb.Display()}});

    // Logged in, the consent asked (8007) and not answered: the page shows, once.
    ASSERT_TRUE(WaitUntil([&] { return TextsOfKind(UiPackets(), 8007).size() >= 1; }, 90s)) << ov2->Log();
    ASSERT_TRUE(ov2->WaitSaid("consent page shown", 30s)) << ov2->Log();
    std::this_thread::sleep_for(2s);  // a second showing would follow the first at once
    EXPECT_EQ(ov2->Count("consent page shown"), 1u) << ov2->Log();
    std::this_thread::sleep_for(4s);  // the page loads
    desktop.Shot("root", ScreenshotFile("live-consent.png"));
    EXPECT_FALSE(ovp::FindPublishedWindow({}, "OVELive"));

    // The relay drops OV2's session: it logs in again and is asked again, and the page still up
    // stays the only one (each login used to open another over it).
    const auto consentsAsked = [&] {
        std::size_t n = 0;
        for (const auto& r : relay->Packets())
            n += RelayServer::Kind(r.text) == 8007;
        return n;
    };
    const auto consentWindows = [&] {
        const auto ids = desktop.Xdo({"search", "--onlyvisible", "--name", "^동의창$"});
        return ids ? QString::fromStdString(*ids).split('\n', Qt::SkipEmptyParts).size() : 0;
    };
    EXPECT_EQ(consentWindows(), 1);
    const std::size_t asked = consentsAsked();
    relay->CloseSessions();
    ASSERT_TRUE(WaitUntil([&] { return consentsAsked() > asked; }, 90s)) << ov2->Log();
    ASSERT_TRUE(ov2->WaitSaid("consent page already shown", 30s)) << ov2->Log();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(ov2->Count("consent page shown"), 1u) << ov2->Log();
    EXPECT_EQ(consentWindows(), 1);
    desktop.Shot("root", ScreenshotFile("live-consent-after-relogin.png"));

    // The broadcast: the program runs from the program folder for it, and OV2 reports its start.
    ASSERT_GE(live.PushStart(kMember, false), 1);
    ovp::Hwnd program;
    ASSERT_TRUE(WaitUntil([&] { return static_cast<bool>(program = ovp::FindPublishedWindow({}, "OVELive")); }, 30s))
        << ov2->Log();
    const pid_t pid = static_cast<pid_t>(program.pid());
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe"), fs::canonical(Bin() / "OVELive"));
    EXPECT_NE(ReadFile(liveLog).find("argv 1 2 5 1234 1\n"), std::string::npos) << ReadFile(liveLog);
    ASSERT_TRUE(WaitUntil([&] { return !TextsOfKind(UiPackets(), 8005).empty(); }, 30s)) << ov2->Log();
    EXPECT_EQ(TextsOfKind(UiPackets(), 8005)[0],
              "<PKT><GBN>8005</GBN><MBRNO>1234</MBRNO><EVT_SEQ>41</EVT_SEQ><STAT>START</STAT><WW>300</WW><HH>200</HH>"
              "</PKT>");
    std::this_thread::sleep_for(1s);  // the main window takes its live layout
    desktop.Shot("root", ScreenshotFile("live-layout.png"));

    // Its end: the program this OV2 started is ended and the relay hears 8006 STOP.
    ASSERT_GE(live.PushStop(kMember), 1);
    EXPECT_TRUE(WaitUntil([&] { return !ovp::IsProcessAlive(pid); }, 30s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return !TextsOfKind(UiPackets(), 8006).empty(); }, 30s)) << ov2->Log();
    EXPECT_EQ(TextsOfKind(UiPackets(), 8006)[0],
              "<PKT><GBN>8006</GBN><MBRNO>1234</MBRNO><EVT_SEQ>41</EVT_SEQ><STAT>STOP</STAT></PKT>");
    EXPECT_TRUE(ov2->Running());
}

}  // namespace
