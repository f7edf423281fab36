// The OVELive stand-in as the user interface meets it: started by absolute path with its argument
// vector, found by its title, it reports a started broadcast with WW and HH, takes 2148 and 2151,
// and reports the end when it closes; its window says in Korean what it is and its button closes
// it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/link/CopyDataCodes.h"
#include "common/link/WindowNames.h"
#include "common/packet/Packet.h"
#include "engine/tests/UiEndpoint.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/process/ProcessControl.h"
#include "platform/testing/OffscreenWindow.h"
#include "stand-ins/OVELive/LiveWindow.h"

#include <QPushButton>

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OVELive, StartsReportsAndEnds)
{
    const fs::path log = fs::temp_directory_path() / ("ovelive-" + std::to_string(::getpid()) + ".log");
    fs::remove(log);
    // The log is this run's alone: the windows of the later tests, in this process, write none.
    ::setenv("OVELIVE_LOG", log.c_str(), 1);
    struct Unset {
        ~Unset() { ::unsetenv("OVELIVE_LOG"); }
    } unset;
    ove::test::UiEndpoint ui;
    const fs::path program = fs::path(std::getenv("OV_BIN_DIR")) / "OVELive";
    const pid_t pid = ovp::StartProgram(program, {"1", "2", "5", "1234", "1"});
    ASSERT_GT(pid, 0);
    struct EndIt {
        pid_t pid;
        ~EndIt()
        {
            if (ovp::IsProcessAlive(pid) && ovp::TerminateProcess(pid))
                ovp::WaitForProcess(pid, 5s);
        }
    } endIt{pid};

    ovp::Hwnd live;
    ASSERT_TRUE(
        ovp::test::ServeUntil([&] { return bool(live = ovp::FindPublishedWindow({}, ov::link::kLiveTitle)); }, 20s));
    EXPECT_EQ(live.pid(), static_cast<std::uint32_t>(pid));
    ASSERT_TRUE(ui.WaitPieces(1));
    const auto started = ui.Pieces()[0];
    EXPECT_EQ(started.code, ov::link::kCopyLiveStarted);
    const std::u16string text(reinterpret_cast<const char16_t*>(started.bytes.data()), started.bytes.size() / 2);
    const ov::Packet packet(text);
    EXPECT_EQ(packet.GetTagInt64("WW", 0), 300);
    EXPECT_EQ(packet.GetTagInt64("HH", 0), 200);

    ovp::LRESULT r = 0;
    EXPECT_TRUE(ovp::SendCopyData(live, ui.hwnd(), ov::link::kCopyLiveFrameMoved, {}, 5s, &r));
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(ovp::SendCopyData(live, ui.hwnd(), ov::link::kCopyLiveBalanceShown, {}, 5s, &r));
    EXPECT_EQ(r, 1);

    ovp::PostMessage(live, ovp::WM_CLOSE);
    ASSERT_TRUE(ui.WaitPieces(2));
    EXPECT_EQ(ui.Pieces()[1].code, ov::link::kCopyLiveStopped);
    int code = -1;
    EXPECT_TRUE(ovp::WaitForProcess(pid, 10s, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadAll(log), "argv 1 2 5 1234 1\nstarted\ncopydata 2148\ncopydata 2151\nstopped\n");
    fs::remove(log);
}

TEST(OVELive, TheWindowSaysWhatItIsAndItsButtonClosesIt)
{
    ovp::test::Offscreen<ovlive::LiveWindow> window;
    bool closed = false;
    window->onClosed = [&] { closed = true; };
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("OVELive"));  // found by it
    EXPECT_EQ(window->CloseButton()->text(), QStringLiteral("닫기"));
    EXPECT_TRUE(window->rect().contains(window->CloseButton()->geometry()));
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        window.Grab().save(QString::fromUtf8(dir) + QStringLiteral("/ovelive.png"));
    window->CloseButton()->click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
