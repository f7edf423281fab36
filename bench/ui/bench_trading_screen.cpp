// The trading screen under a fast market. ovsim (a process of its own) plays a market of 50 stocks
// at 2,000 trades a second; OV2 runs in this process as it starts (offscreen), logged in to that
// relay as member 1234, whose watch-list group holds all 50 stocks: the stock list shows that group
// (50 tiles), the first stock is the current one (order book, chart pane, header), and the log
// strip, balance pane and the other panes stand as the main window lays them out (no engine: the
// balance pane is empty). Every trade is a shown stock's.
//
// Baseline, in the same run and over the same seconds: this program again as a second process
// (`--bare-screen PORT`), logged in to the same relay with the same group and current stock, so
// it receives the same frames at the same moments, and painting the same texts with bare widgets:
// a tile of name, price, change and rate per stock, the current stock's ten levels a side, a line of
// its trades and a strip with the last trade; each text laid out once (QStaticText) and kept while
// unchanged, only changed cells repainted, at most once a frame.
//
// How each side reads the relay: OV2 as it does anywhere, on its socket's reader thread, which reads,
// cuts and decodes the frames and hands the GUI thread what one read brought, at most once every
// half millisecond under this feed; the baseline with a plain socket on its GUI thread, each read as it
// arrives, cut and parsed there (a simple reader of its own, as a bare program would have).
//
// Each repetition serves OV2's loop for one second and reads both processes' CPU over it:
// ov2_pct (OV2, all its threads, percent of one core), ov2_gui_pct (its GUI thread), bare_pct,
// ratio (ov2_pct / bare_pct), trades/s (what the baseline received: every trade of the market),
// paints/s (OV2's widget paint events), ov2_rss_mib (OV2's resident memory, logged in, fed).
// A repetition whose trades fell under 95 % of 2,000 a second is refused.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QPaintEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QStaticText>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/CpuMeter.h"
#include "bench/support/GuiServe.h"
#include "bench/ui/Ov2InProcess.h"
#include "bench/ui/ScreenMarket.h"
#include "common/packet/PacketKind.h"
#include "common/ui/tiles/COVTile.h"
#include "platform/process/ProgramFolder.h"
#include "platform/testing/OffscreenWindow.h"
#include "sim/market/MarketModel.h"
#include "ui/panes/COVWnd.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using namespace ovbench::screen;

// --- the baseline: bare widgets -------------------------------------------------------------------

class BareScreen : public QWidget {
public:
    BareScreen(const std::vector<std::string>& codes, const std::vector<std::string>& names) : codes_(codes)
    {
        resize(1280, 1000);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Tiles: 5 columns of 10, four cells each (name, price, change, rate).
        for (int i = 0; i < kStocks; ++i) {
            const QRect tile(420 + (i % 5) * 170, (i / 5) * 60, 166, 56);
            addCell(QRect(tile.x() + 4, tile.y() + 2, 158, 16), QString::fromStdString(names[std::size_t(i)]));
            addCell(QRect(tile.x() + 4, tile.y() + 20, 80, 16), {});
            addCell(QRect(tile.x() + 86, tile.y() + 20, 76, 16), {});
            addCell(QRect(tile.x() + 86, tile.y() + 38, 76, 16), {});
        }
        // The book: 20 rows of price and quantity.
        bookFirst_ = int(cells_.size());
        for (int row = 0; row < 20; ++row) {
            addCell(QRect(10, 10 + row * 20, 100, 18), {});
            addCell(QRect(120, 10 + row * 20, 100, 18), {});
        }
        stripCell_ = int(cells_.size());
        addCell(QRect(10, 980, 1260, 18), {});
        chart_ = QRect(10, 440, 400, 300);
        frame_.setSingleShot(true);
        frame_.setInterval(16);
        QObject::connect(&frame_, &QTimer::timeout, this, [this] {
            update(dirty_);
            dirty_ = QRegion();
        });
    }

    void quote(std::string_view code, std::string_view data)
    {
        int stock = -1;
        for (int i = 0; i < kStocks; ++i)
            if (codes_[std::size_t(i)] == code)
                stock = i;
        if (stock < 0)
            return;
        std::array<std::string_view, 5> f{};
        std::size_t from = 0;
        for (std::size_t k = 0; k < f.size(); ++k) {
            const auto bar = data.find('|', from);
            f[k] = data.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
            if (bar == std::string_view::npos)
                break;
            from = bar + 1;
        }
        const int cell = stock * 4;
        set(cell + 1, f[4]);
        set(cell + 2, f[2]);
        set(cell + 3, f[3]);
        if (stock == 0) {
            prices_.push_back(std::atoi(std::string(f[4]).c_str()));
            if (prices_.size() > 200)
                prices_.pop_front();
            dirty_ += chart_;
            set(stripCell_, std::string(f[0]) + " " + std::string(code) + " " + std::string(f[4]));
        }
        kick();
    }

    void levels(std::string_view data)
    {
        std::vector<std::string_view> f;
        for (std::size_t from = 0;;) {
            const auto bar = data.find('|', from);
            f.push_back(data.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
            if (bar == std::string_view::npos)
                break;
            from = bar + 1;
        }
        if (f.size() < 41)
            return;
        for (int k = 0; k < 10; ++k) {
            // Asks from the highest down, then bids from the highest down.
            const int ask = bookFirst_ + (9 - k) * 2, bid = bookFirst_ + (10 + k) * 2;
            set(ask, f[std::size_t(1 + k * 4)]);
            set(ask + 1, f[std::size_t(3 + k * 4)]);
            set(bid, f[std::size_t(2 + k * 4)]);
            set(bid + 1, f[std::size_t(4 + k * 4)]);
        }
        kick();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.fillRect(e->rect(), QColor(250, 250, 250));
        p.setPen(Qt::black);
        for (const Cell& c : cells_)
            if (e->region().intersects(c.rect))
                p.drawStaticText(c.rect.topLeft(), c.laid);
        if (e->region().intersects(chart_) && prices_.size() > 1) {
            const auto [lo, hi] = std::minmax_element(prices_.begin(), prices_.end());
            const double span = std::max(1, *hi - *lo);
            QPolygonF line;
            for (std::size_t i = 0; i < prices_.size(); ++i)
                line << QPointF(chart_.x() + double(i) * chart_.width() / 200.0,
                                chart_.bottom() - (prices_[i] - *lo) * chart_.height() / span);
            p.setPen(QColor(200, 30, 30));
            p.drawPolyline(line);
        }
    }

private:
    struct Cell {
        QRect rect;
        QString text;
        QStaticText laid;
    };
    void addCell(QRect rect, const QString& text)
    {
        Cell c{rect, text, QStaticText(text)};
        c.laid.setTextFormat(Qt::PlainText);
        c.laid.prepare(QTransform(), font());
        cells_.push_back(std::move(c));
    }
    void set(int cell, std::string_view text)
    {
        Cell& c = cells_[std::size_t(cell)];
        const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (t == c.text)
            return;
        c.text = t;
        c.laid.setText(t);
        c.laid.prepare(QTransform(), font());
        dirty_ += c.rect;
    }
    void kick()
    {
        if (!dirty_.isEmpty() && !frame_.isActive())
            frame_.start();
    }

    std::vector<std::string> codes_;
    std::vector<Cell> cells_;
    int bookFirst_ = 0;
    int stripCell_ = 0;
    QRect chart_;
    std::deque<int> prices_;
    QRegion dirty_;
    QTimer frame_;
};

// The baseline's process: reads the relay's frames with a plain socket and hands them to the
// bare screen; "?" on its standard input answers the trades received so far.
int RunBareScreen(int argc, char** argv, quint16 port)
{
    QApplication app(argc, argv);
    const auto codes = Codes();
    std::vector<std::string> names;
    {
        MarketModel model(MarketConfig{.seed = kSeed, .stocks = kStocks, .rate = kRate});
        for (const MarketStock& s : model.Stocks())
            names.push_back(s.name);
    }
    BareScreen screen(codes, names);
    screen.show();
    long trades = 0;
    QTcpSocket socket;
    std::string buffer;
    auto send = [&](const std::string& text) {
        socket.write(text.c_str(), qint64(text.size() + 1));  // with its NUL
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        buffer += socket.readAll().toStdString();
        std::size_t from = 0;
        for (std::size_t nul; (nul = buffer.find('\0', from)) != std::string::npos; from = nul + 1) {
            const std::string_view packet(buffer.data() + from, nul - from);
            const std::string_view gbn = Tag(packet, "GBN");
            if (gbn == "2002") {
                const std::string_view res = Tag(packet, "RES");
                if (res == "CPRC") {
                    ++trades;
                    screen.quote(Tag(packet, "STKCD"), Tag(packet, "DATA"));
                } else if (res == "HOGA" && Tag(packet, "STKCD") == codes[0]) {
                    screen.levels(Tag(packet, "DATA"));
                }
            } else if (gbn == "1") {
                send("<PKT><GBN>3003</GBN><SHCODE>" + codes[0] + "</SHCODE></PKT>");
                send("<PKT><GBN>3014</GBN><IDX>3009</IDX><SHCODES>" + Joined(codes, ',') + "</SHCODES></PKT>");
            }
        }
        buffer.erase(0, from);
    });
    socket.connectToHost("127.0.0.1", port);
    if (!socket.waitForConnected(10000))
        return 1;
    send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>" + std::to_string(kMember) +
         "</OVSEQ><MOBILE>2</MOBILE></PKT>");
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c[64];
        if (::read(0, c, sizeof c) <= 0) {
            app.quit();
            return;
        }
        std::printf("%ld\n", trades);
        std::fflush(stdout);
    });
    return app.exec();
}

// --- OV2's side ------------------------------------------------------------------------------------

Child bare;
std::string setupError;

long BareTrades()
{
    if (::write(bare.in, "?\n", 2) != 2)
        return -1;
    return std::atol(ReadUntil(bare, "\n").c_str());
}

double ResidentMib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_ScreenAt2000TradesPerSecond(benchmark::State& state)
{
    if (!setupError.empty()) {
        state.SkipWithError(setupError.c_str());
        return;
    }
    const clockid_t gui = ovbench::CurrentThreadClock();
    const pid_t barePid = bare.pid;
    for (auto _ : state) {
        ovbench::PaintCounter paints;
        const long t0 = BareTrades();
        const std::int64_t own0 = ovbench::ProcessCpuNs(), gui0 = ovbench::ClockNs(gui),
                           peer0 = ovbench::PeerCpuNs(barePid);
        const auto w0 = std::chrono::steady_clock::now();
        ovbench::ServeEvents(1000ms);
        const double wall = double((std::chrono::steady_clock::now() - w0).count());
        const std::int64_t own1 = ovbench::ProcessCpuNs(), gui1 = ovbench::ClockNs(gui),
                           peer1 = ovbench::PeerCpuNs(barePid);
        const long t1 = BareTrades();
        state.SetIterationTime(wall / 1e9);
        const double ov2 = 100.0 * double(own1 - own0) / wall, base = 100.0 * double(peer1 - peer0) / wall;
        const double rate = double(t1 - t0) * 1e9 / wall;
        state.counters["ov2_pct"] = ov2;
        state.counters["ov2_gui_pct"] = 100.0 * double(gui1 - gui0) / wall;
        state.counters["bare_pct"] = base;
        state.counters["ratio"] = base > 0 ? ov2 / base : 0.0;
        state.counters["trades/s"] = rate;
        state.counters["paints/s"] = double(paints.paints) * 1e9 / wall;
        state.counters["ov2_rss_mib"] = ResidentMib();
        if (rate < 0.95 * kRate) {
            const std::string why = "achieved " + std::to_string(long(rate)) + " trades/s, under 95 % of " +
                                    std::to_string(kRate) + ": refused";
            state.SkipWithError(why.c_str());
        }
    }
}
BENCHMARK(BM_ScreenAt2000TradesPerSecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// OV2 logged in, its list showing the group, its current stock the first; then the baseline's
// process, until it receives trades.
void Ready(ovui::COV2App& ov2, quint16 port, const std::string& self)
{
    const auto codes = Codes();
    setupError = ovbench::LogInAndChoose(ov2, kStocks, codes[0]);
    if (!setupError.empty())
        return;
    auto& view = ov2.MainFrame()->View();
    auto* list = dynamic_cast<ovui::COVWnd*>(view.PaneWidget(ovui::CChildView::Pane::StockList));
    if (!list) {
        setupError = "no stock list";
        return;
    }
    ov2.Hub().ResetCategory(ov::category::kFavorites);
    list->FillGroupCombo();
    list->RequestCategory();
    if (!ovp::test::ServeUntil([&] { return list->Tiles()->Records().size() == kStocks; }, 30s)) {
        setupError = "the stock list did not show the group";
        return;
    }
    bare = Spawn({self, "--bare-screen", std::to_string(port)});
    if (bare.pid <= 0 || !ovp::test::ServeUntil([&] { return BareTrades() > 0; }, 30s))
        setupError = "the baseline's process did not receive the feed";
    ovbench::ServeEvents(1000ms);
    // A look at the screen the figures are of.
    if (const char* dir = std::getenv("OV_SCREENSHOT_DIR"))
        ov2.MainFrame()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/trading_screen.png"));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string_view(argv[1]) == "--bare-screen")
        return RunBareScreen(argc, argv, quint16(std::atoi(argv[2])));
    Market market = StartMarket("bench-trading-screen");
    if (market.port == 0)
        return 1;
    const std::string self = fs::canonical("/proc/self/exe").string();
    const int code = ovbench::RunBenchmarksInOv2(argc, argv, "bench-trading-screen",
                                                 [&](ovui::COV2App& ov2) { Ready(ov2, market.port, self); },
                                                 {"127.0.0.1", std::to_string(market.port), std::to_string(kMember)});
    End(bare);
    EndMarket(market);
    return code;
}
