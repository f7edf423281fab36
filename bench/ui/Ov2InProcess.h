#pragma once
// The benchmarks of a program that runs OV2 in its own process: OV2 started as it starts
// (offscreen, a relay address where nobody answers, its questions answered from an empty list) in a
// fresh folder with the decoder beside it; `ready` prepares it, then every registered benchmark runs.
// `commandLine` is OV2's (relay host, relay port, member).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/ui/grid/GridActions.h"
#include "platform/process/ProgramFolder.h"
#include "platform/testing/OffscreenWindow.h"
#include "platform/text/Codepage.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"

namespace ovbench {

inline int RunBenchmarksInOv2(int argc, char** argv, const std::string& name,
                              const std::function<void(ovui::COV2App&)>& ready,
                              const std::vector<std::string>& commandLine = {"127.0.0.1", "1", "1234"})
{
    namespace fs = std::filesystem;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("OV2_TEST_ANSWERS", "", 1);
    QApplication qapp(argc, argv);
    const fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::create_symlink(ovp::ProgramFolder() / "libOVCommDEC.so", folder / "libOVCommDEC.so");
    int code = 1;
    {
        ovui::COV2App ov2(folder);
        if (ov2.InitInstance(commandLine)) {
            ready(ov2);
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            code = 0;
        }
    }
    fs::remove_all(folder);
    return code;
}

// A stock master of one stock (005930 "삼성전자") and that stock made the view's current one, as
// the relay server's 3002 and 3003 do.
inline void ShowOneStock(ovui::COV2App& ov2)
{
    ov::Packet master(ov::kind::kStockMaster);
    master.AddTag("DATA", ovp::Utf8ToUtf16(ovdec::Encode(
                              "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><JNILVOL>1000</JNILVOL></PKT>\n")));
    ov2.Hub().ProcessPacket(master);
    ov2.MainFrame()->View().ProcessPacket(
        ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>"));
}

// OV2 at a trader's size, logged in to its relay with `stocks` stocks known, then `code` chosen as a
// click in a list chooses it; an empty text, or what did not happen.
inline std::string LogInAndChoose(ovui::COV2App& ov2, std::size_t stocks, const std::string& code)
{
    using namespace std::chrono_literals;
    // The frame at its own size (the offscreen screen is smaller than a trader's).
    ov2.MainFrame()->resize(1274 + 8, 920 + 8);
    auto& view = ov2.MainFrame()->View();
    if (!ovp::test::ServeUntil([&] { return ov2.Hub().LoggedIn() && ov2.Hub().StocksByName().size() == stocks; }, 30s))
        return "OV2 did not log in to the relay";
    ovp::Post<ov::grid::UmSelectStock>(view.handle(), 0,
                                       std::make_unique<ov::grid::GridMessage>(ov::grid::GridMessage{
                                           ov2.Hub().FindStock(std::u16string(code.begin(), code.end())), nullptr, 0}));
    return {};
}

}  // namespace ovbench
