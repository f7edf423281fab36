// Opening the automatic-trading popup: the popup built, its form loaded from the caller's packet
// and the settings, run modally and painted once (into an image), then ended. Baseline: a bare
// CBasePopWnd of the same size opened, painted and ended the same way, in the same run. The
// ratio is what the controls, the form and the grid's painting cost on top of a popup; both stay
// well under a frame (16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstdlib>

#include "common/ui/CBasePopWnd.h"
#include "ui/popups/CPopAuto.h"

namespace {

const char16_t* const kPacket = u"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>2</PROC><SEQNO>3</SEQNO><SHCODE>005930</SHCODE>"
                                u"<HNAME>삼성전자</HNAME><BPRC>70000</BPRC><MARKET>1</MARKET><TIT>자동매매설정</TIT>"
                                u"<WW>510</WW><HH>470</HH></PKT>";

// Opens the popup modally, paints it once into `image` as soon as its loop runs, and ends it.
template <class Popup>
int OpenPaintEnd(Popup& popup, ov::Packet& p, QImage& image)
{
    QTimer::singleShot(0, &popup, [&] {
        popup.render(&image);
        popup.EndOK();
    });
    return popup.DoModalPacket(p, nullptr, false);
}

void BM_OpenAutoTradePopup(benchmark::State& state)
{
    QImage image(510, 470, QImage::Format_RGB32);
    ovui::StrategyContext ctx;
    ctx.settings = ov::Packet(std::u16string_view(u"<PKT><GBN>0</GBN><WON>1000000</WON></PKT>"));
    for (auto _ : state) {
        ov::Packet p{std::u16string_view(kPacket)};
        ovui::CPopAuto popup(ctx);
        benchmark::DoNotOptimize(OpenPaintEnd(popup, p, image));
    }
}
BENCHMARK(BM_OpenAutoTradePopup)->Unit(benchmark::kMillisecond);

void BM_OpenBarePopup(benchmark::State& state)
{
    QImage image(510, 470, QImage::Format_RGB32);
    for (auto _ : state) {
        ov::Packet p{std::u16string_view(kPacket)};
        ov::CBasePopWnd popup;
        benchmark::DoNotOptimize(OpenPaintEnd(popup, p, image));
    }
}
BENCHMARK(BM_OpenBarePopup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
