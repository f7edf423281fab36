// A 100-record news page from ovsim's web server: asked by the news panel, its records parsed and
// kept, the list painted once (into an image) and the first body made; baseline: the same GET
// through the same HTTP client, the body received and nothing else, in the same run. The ratio is
// what parsing and listing cost on top of the download.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>

#include <cstdlib>

#include "platform/net/HttpClient.h"
#include "sim/web/NewsPages.h"
#include "sim/web/WebServer.h"
#include "ui/popups/CNewsWnd.h"

namespace {

WebServer& Web()
{
    static WebServer web{WebOptions{}};
    static NewsPages pages(web);
    return web;
}

QString Server()
{
    return QString::fromStdString(Web().Origin()) + "/";
}

void BM_NewsPageListed(benchmark::State& state)
{
    ovui::NewsHost link;
    link.server = Server();
    link.currentCode = [] { return std::u16string(u"005930"); };
    link.browser = false;
    ovui::CNewsWnd panel(link, nullptr);
    panel.resize(600, 800);
    QImage image(600, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        panel.RequestNews(u"N", true);
        while (panel.Feed().Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        panel.List().render(&image);
        panel.ShowBody();
        if (panel.Feed().Count() != 100)
            state.SkipWithError("the page did not list 100 records");
    }
}
BENCHMARK(BM_NewsPageListed)->Unit(benchmark::kMillisecond);

void BM_BareDownload(benchmark::State& state)
{
    ovp::HttpClient http;
    const QUrl url(Server() + "ajax.php?aid=nws-lst&shcode=005930&dt=N");
    for (auto _ : state) {
        bool done = false;
        qsizetype bytes = 0;
        http.get(url, QStringLiteral("Referer: ") + QString::fromStdString(Web().Origin()) + "\r\n",
                 [&](ovp::HttpResponse r) {
                     bytes = r.body.size();
                     done = true;
                 });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_BareDownload)->Unit(benchmark::kMillisecond);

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
