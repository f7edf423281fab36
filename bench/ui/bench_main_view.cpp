// The main view's packet handling: a trade tick (2002, RES "CPRC") of the current stock through
// CChildView::ProcessPacket, which updates the current stock's record for the order book, hands
// the tick to the order book the view installs (the real book: it parses the tick and publishes
// its copy, repainted from the loop), hands the quote to the chart page and publishes the header
// snapshot with a posted repaint (the GUI thread's share is served inside the loop), against the data hub's bare
// dispatch of the same packet (CDataHub::ProcessPacket) in the same process. OV2 runs here as it starts (offscreen),
// with a relay address where nobody answers.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

#include "bench/ui/Ov2InProcess.h"
#include "platform/text/Codepage.h"
#include "ui/app/CChildView.h"
#include "ui/app/CMainFrame.h"
#include "ui/app/COV2App.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/trading/CHogaWnd.h"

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
    // The figure is about the view with its real book: refused with a stand-in in its place.
    auto* book = dynamic_cast<ovui::CHogaWnd*>(view.PaneWidget(ovui::CChildView::Pane::OrderBook));
    if (!book) {
        state.SkipWithError("the view has no order book of its own");
        return;
    }
    book->TakePaints();
    int i = 0;
    for (auto _ : state) {
        view.ProcessPacket(Tick(i++));
        if (i % 64 == 0)
            QCoreApplication::processEvents();  // the header and the book repaint what the ticks asked for
    }
    QCoreApplication::processEvents();
    // The last tick reached the book.
    const auto shown = book->State();
    if (i > 0 && (!shown || shown->price != 71000 + ((i - 1) % 50) * 100))
        state.SkipWithError("the book did not follow the ticks");
    state.counters["book_paints"] = double(book->TakePaints());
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
        ovbench::ShowOneStock(ov2);
    });
    app = nullptr;
    return code;
}
