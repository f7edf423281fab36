// The main view's packet handling: a trade tick (2002, RES "CPRC") of the current stock through
// CChildView::ProcessPacket, which updates the current stock's record for the order book, hands
// the quote to the chart page and publishes the header snapshot with a posted repaint (the GUI
// thread's share is served inside the loop), against the data hub's bare dispatch of the same
// packet (CDataHub::ProcessPacket) in the same process. OV2 runs here as it starts (offscreen),
// with a relay address where nobody answers.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

#include "bench/ui/Ov2InProcess.h"
#include "platform/text/Codepage.h"
#include "stand-ins/OVCommDEC/DecCodec.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"

namespace {
ovui::COV2App* app = nullptr;

ov::Packet Tick(int i)
{
    const std::u16string price = ovp::Utf8ToUtf16(std::to_string(71000 + (i % 50) * 100));
    return ov::Packet(u"<PKT><GBN>2002</GBN><STKCD>005930</STKCD><RES>CPRC</RES><DATA>093001|2|500|0.70|" + price +
                      u"|||||||||123456</DATA><BTOT>1000</BTOT><STOT>900</STOT></PKT>");
}

void BM_ViewCprcRouting(benchmark::State& state)
{
    ovui::CChildView& view = app->MainFrame()->View();
    int i = 0;
    for (auto _ : state) {
        view.ProcessPacket(Tick(i++));
        if (i % 64 == 0)
            QCoreApplication::processEvents();  // the header repaints the ticks asked for
    }
    QCoreApplication::processEvents();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewCprcRouting);

void BM_HubBareDispatch(benchmark::State& state)
{
    ovui::CDataHub& hub = app->Hub();
    int i = 0;
    for (auto _ : state)
        hub.ProcessPacket(Tick(i++));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HubBareDispatch);

}  // namespace

int main(int argc, char** argv)
{
    const int code = ovbench::RunBenchmarksInOv2(argc, argv, "bench-main-view", [](ovui::COV2App& ov2) {
        app = &ov2;
        ov::Packet master(ov::kind::kStockMaster);
        master.AddTag("DATA",
                      ovp::Utf8ToUtf16(ovdec::Encode(
                          "<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME><JNILVOL>1000</JNILVOL></PKT>\n")));
        ov2.Hub().ProcessPacket(master);
        ov2.MainFrame()->View().ProcessPacket(
            ov::Packet(u"<PKT><GBN>3003</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>"));
    });
    app = nullptr;
    return code;
}
