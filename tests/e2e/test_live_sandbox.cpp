// The live broadcast's consent page with the real programs under Xvfb, run as root with the web
// engine's sandbox on: no page shows, the user is told why once and the program goes on.
#include <gtest/gtest.h>

#include "platform/process/ProcessControl.h"
#include "sim/relay/RelayLive.h"
#include "tests/e2e/Desktop.h"
#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

// Run as root with the web engine's sandbox on (not as scripts/demo runs it), OV2 shows no page
// rather than end at the first one, the consent page after the login: it tells the user why, once,
// also when a relay login asks for the consent again, and goes on. The box is the real one.
TEST_F(LoggedInChain, AsRootWithTheWebSandboxOnNoPageShowsTheUserIsToldOnceAndTheProgramGoesOn)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "the web engine refuses its sandbox to root only";
    LoggedInChain::live.reset();
    RelayLive live(*relay, LiveOptions{.consent = std::nullopt, .eventSeq = 41});
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ready()) << "Xvfb did not start";
    const Desktop desktop(xvfb.Display());
    // A null value takes the variable away: what the test registration sets for every test.
    auto ov2 = StartOv2({{"QTWEBENGINE_DISABLE_SANDBOX", QString()},
                         {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"},
                         {"OV2_TEST_ANSWERS", QString()},
                         {"QT_QPA_PLATFORM", "xcb"},
                         {"DISPLAY", xvfb.Display()}});
    const std::string told = "message popup: 관리자(root) 계정으로 실행되어 웹 페이지를 보여 줄 수 없습니다.";
    ASSERT_TRUE(ov2->WaitSaid("consent page shown", 90s)) << ov2->Log();
    ASSERT_TRUE(ov2->WaitSaid(told, 30s)) << ov2->Log();
    std::this_thread::sleep_for(500ms);
    desktop.Shot("root", ScreenshotFile("pages-refused-as-root.png"));
    // Each box in front of the others in turn (the relay's notice may stand over it).
    int box = 0;
    if (const auto ids = desktop.Xdo({"search", "--onlyvisible", "--name", "^OV-POPUP$"}))
        for (const QString& id : QString::fromStdString(*ids).split('\n', Qt::SkipEmptyParts)) {
            desktop.Xdo({"windowraise", id});
            desktop.Shot(id, ScreenshotFile("pages-refused-as-root-" + std::to_string(++box) + ".png"));
        }
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(ov2->Running()) << ov2->Log();

    const auto consentsAsked = [&] { return TextsOfKind(relay->Packets(), 8007).size(); };
    const std::size_t asked = consentsAsked();
    relay->CloseSessions();
    ASSERT_TRUE(WaitUntil([&] { return consentsAsked() > asked; }, 90s)) << ov2->Log();
    ASSERT_TRUE(WaitUntil([&] { return ov2->Count("consent page shown") >= 2; }, 30s)) << ov2->Log();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(ov2->Count(told), 1u) << ov2->Log();
    EXPECT_TRUE(ov2->Running()) << ov2->Log();
}

}  // namespace
