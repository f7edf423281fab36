// How long a trade takes from the relay's socket to the screen. ovsim plays a market of 50 stocks at
// 2,000 trades a second; a forwarder of ours stands between it and OV2 (in this process, OV2
// logged in through it, the first stock its current one) and stamps each trade of the current stock
// as it writes it to OV2's socket. The order book's paint event stamps the trades its copy then
// holds (a trade is known by the day's cumulative volume it brings). Each delay is paint minus
// write.
//
// Baseline, in the same run and over the same seconds: a second process (`--bare-book PORT`) to
// which the forwarder writes the same bytes right after OV2's: a bare widget that reads the socket
// on its GUI thread as each read arrives and is repainted by one 16 ms timer when the current
// stock's last trade changed (the one-timer design), its paint stamped the same way.
//
// Each repetition serves OV2's loop for three seconds and reports, for both sides, the delays'
// p50 / p90 / p99 / max in milliseconds (ov2_* and bare_*), the trades measured and the paints a
// second (the book's, the bare widget's); the run's
// pooled percentiles follow the table. A repetition whose market fell under 95 % of 2,000 trades a
// second is refused.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QStaticText>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>

#include "bench/support/GuiServe.h"
#include "bench/ui/Ov2InProcess.h"
#include "bench/ui/ScreenMarket.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/trading/CHogaWnd.h"

namespace {

using namespace std::chrono_literals;
using namespace ovbench::screen;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A trade of the current stock (its cumulative volume) and when it was written or painted.
struct Stamp {
    std::int64_t volume = 0;
    std::int64_t ns = 0;
};

// The day's cumulative volume of a quote frame of `code` (the DATA's 14th field), 0 for any other.
std::int64_t TradeVolume(std::string_view frame, std::string_view code)
{
    if (Tag(frame, "RES") != "CPRC" || Tag(frame, "STKCD") != code)
        return 0;
    std::string_view data = Tag(frame, "DATA");
    for (int i = 0; i < 13; ++i) {
        const auto bar = data.find('|');
        if (bar == std::string_view::npos)
            return 0;
        data.remove_prefix(bar + 1);
    }
    return std::atoll(std::string(data.substr(0, data.find('|'))).c_str());
}

// Cuts a stream at its NULs, keeping the unfinished frame for the next piece.
class Cutter {
public:
    template <class F>
    void Add(const char* bytes, std::size_t n, F&& frame)
    {
        buffer_.append(bytes, n);
        std::size_t from = 0;
        for (std::size_t nul; (nul = buffer_.find('\0', from)) != std::string::npos; from = nul + 1)
            frame(std::string_view(buffer_.data() + from, nul - from));
        buffer_.erase(0, from);
    }

private:
    std::string buffer_;
};

int Listen(quint16& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

bool WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// Passes OV2's connection through to ovsim's relay; what the relay sends goes to OV2 and then to
// the baseline, every trade of `code` stamped just before each write.
class Forwarder {
public:
    Forwarder(quint16 relayPort, std::string code) : relayPort_(relayPort), code_(std::move(code))
    {
        ov2Listen_ = Listen(ov2Port);
        bareListen_ = Listen(barePort);
        thread_ = std::thread([this] { Run(); });
    }
    ~Forwarder()
    {
        stop_ = true;
        thread_.join();
        for (int fd : {ov2Listen_, bareListen_, ov2_, bare_, relay_})
            if (fd >= 0)
                ::close(fd);
    }

    // The writes stamped since the last call.
    std::vector<Stamp> TakeOv2() { return Take(ov2Stamps_); }
    std::vector<Stamp> TakeBare() { return Take(bareStamps_); }
    long TradesForwarded() const { return trades_; }

    quint16 ov2Port = 0;
    quint16 barePort = 0;

private:
    std::vector<Stamp> Take(std::vector<Stamp>& from)
    {
        std::lock_guard l(lock_);
        return std::exchange(from, {});
    }

    static int Accept(int listener)
    {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int one = 1;
        if (fd >= 0)
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return fd;
    }

    void Run()
    {
        char buf[65536];
        while (!stop_) {
            std::vector<pollfd> fds{{ov2Listen_, POLLIN, 0}, {bareListen_, POLLIN, 0}};
            if (ov2_ >= 0)
                fds.push_back({ov2_, POLLIN, 0});
            if (relay_ >= 0)
                fds.push_back({relay_, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                ov2_ = Accept(ov2Listen_);
                relay_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(relayPort_);
                ::connect(relay_, reinterpret_cast<sockaddr*>(&a), sizeof a);
                continue;
            }
            if (fds[1].revents & POLLIN)
                bare_ = Accept(bareListen_);
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0)
                    return;
                if (fds[i].fd == ov2_) {
                    WriteAll(relay_, buf, std::size_t(n));
                    continue;
                }
                std::vector<std::int64_t> volumes;
                cutter_.Add(buf, std::size_t(n), [&](std::string_view frame) {
                    if (const std::int64_t v = TradeVolume(frame, code_))
                        volumes.push_back(v);
                    trades_ += Tag(frame, "RES") == "CPRC";
                });
                Stamped(volumes, ov2Stamps_);
                WriteAll(ov2_, buf, std::size_t(n));
                if (bare_ >= 0) {
                    Stamped(volumes, bareStamps_);
                    WriteAll(bare_, buf, std::size_t(n));
                }
            }
        }
    }

    void Stamped(const std::vector<std::int64_t>& volumes, std::vector<Stamp>& into)
    {
        const std::int64_t now = NowNs();
        std::lock_guard l(lock_);
        for (std::int64_t v : volumes)
            into.push_back({v, now});
    }

    const quint16 relayPort_;
    const std::string code_;
    int ov2Listen_ = -1, bareListen_ = -1, ov2_ = -1, bare_ = -1, relay_ = -1;
    Cutter cutter_;
    std::atomic<bool> stop_{false};
    std::atomic<long> trades_{0};
    std::mutex lock_;
    std::vector<Stamp> ov2Stamps_, bareStamps_;  // under lock_
    std::thread thread_;
};

// Write stamps matched with the first paint that showed each trade (or a later one); the writes
// not yet painted stay for the next call.
class Matcher {
public:
    std::vector<double> Match(std::vector<Stamp> writes, const std::vector<Stamp>& paints)
    {
        waiting_.insert(waiting_.end(), writes.begin(), writes.end());
        std::vector<double> ms;
        std::size_t p = 0, w = 0;
        for (; w < waiting_.size(); ++w) {
            while (p < paints.size() && paints[p].volume < waiting_[w].volume)
                ++p;
            if (p == paints.size())
                break;
            ms.push_back(double(paints[p].ns - waiting_[w].ns) / 1e6);
        }
        waiting_.erase(waiting_.begin(), waiting_.begin() + std::ptrdiff_t(w));
        return ms;
    }

private:
    std::vector<Stamp> waiting_;
};

double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5))];
}

// --- the baseline: a bare widget repainted by one 16 ms timer -------------------------------------

class BareBook : public QWidget {
public:
    BareBook()
    {
        resize(300, 100);
        setAttribute(Qt::WA_OpaquePaintEvent);
        frame_.setInterval(16);
        QObject::connect(&frame_, &QTimer::timeout, this, [this] {
            if (latest_.volume != shownVolume_)
                update();
        });
        frame_.start();
    }
    void Trade(std::int64_t volume, std::string_view price)
    {
        latest_.volume = volume;
        price_ = QString::fromUtf8(price.data(), qsizetype(price.size()));
    }
    std::vector<Stamp> painted;

protected:
    void paintEvent(QPaintEvent*) override
    {
        painted.push_back({latest_.volume, NowNs()});
        shownVolume_ = latest_.volume;
        if (laid_.text() != price_) {
            laid_.setText(price_);
            laid_.prepare(QTransform(), font());
        }
        QPainter p(this);
        p.fillRect(rect(), QColor(250, 250, 250));
        p.drawStaticText(10, 10, laid_);
    }

private:
    QTimer frame_;
    Stamp latest_;
    std::int64_t shownVolume_ = 0;
    QString price_;
    QStaticText laid_;
};

// The baseline's process: "?" on its standard input answers the paints since the last question,
// "volume ns" a line, then "end".
int RunBareBook(int argc, char** argv, quint16 port)
{
    QApplication app(argc, argv);
    const std::string code = Codes()[0];
    BareBook book;
    book.show();
    QTcpSocket socket;
    Cutter cutter;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        const QByteArray bytes = socket.readAll();
        cutter.Add(bytes.constData(), std::size_t(bytes.size()), [&](std::string_view frame) {
            if (const std::int64_t v = TradeVolume(frame, code)) {
                std::string_view data = Tag(frame, "DATA");
                for (int i = 0; i < 4; ++i)
                    data.remove_prefix(data.find('|') + 1);
                book.Trade(v, data.substr(0, data.find('|')));
            }
        });
    });
    socket.connectToHost("127.0.0.1", port);
    if (!socket.waitForConnected(10000))
        return 1;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c[64];
        if (::read(0, c, sizeof c) <= 0) {
            app.quit();
            return;
        }
        std::string out;
        for (const Stamp& s : std::exchange(book.painted, {}))
            out += std::to_string(s.volume) + " " + std::to_string(s.ns) + "\n";
        out += "end\n";
        WriteAll(1, out.data(), out.size());
    });
    return app.exec();
}

// --- OV2's side ------------------------------------------------------------------------------------

// The order book's paints, with the trade its copy showed.
class BookPaints : public QObject {
public:
    explicit BookPaints(ovui::CHogaWnd& book) : book_(book) { book.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted.push_back({book_.Shown()->quote.volume, NowNs()});
        return false;
    }
    std::vector<Stamp> painted;

private:
    ovui::CHogaWnd& book_;
};

Forwarder* forwarder = nullptr;
BookPaints* bookPaints = nullptr;
Child bare;
std::string setupError;
Matcher ov2Matcher, bareMatcher;
std::vector<double> ov2All, bareAll;

std::vector<Stamp> BarePaints()
{
    std::vector<Stamp> out;
    if (::write(bare.in, "?\n", 2) != 2)
        return out;
    std::istringstream lines(ReadUntil(bare, "end\n"));
    for (Stamp s; lines >> s.volume >> s.ns;)
        out.push_back(s);
    return out;
}

void Report(benchmark::State& state, const char* side, const std::vector<double>& ms)
{
    const std::string s(side);
    state.counters[s + "_p50_ms"] = Percentile(ms, 0.5);
    state.counters[s + "_p90_ms"] = Percentile(ms, 0.9);
    state.counters[s + "_p99_ms"] = Percentile(ms, 0.99);
    state.counters[s + "_max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

void BM_QuoteToBookAt2000TradesPerSecond(benchmark::State& state)
{
    if (!setupError.empty()) {
        state.SkipWithError(setupError.c_str());
        return;
    }
    for (auto _ : state) {
        // What came before the repetition is not its own.
        forwarder->TakeOv2();
        forwarder->TakeBare();
        bookPaints->painted.clear();
        BarePaints();
        ov2Matcher = {};
        bareMatcher = {};
        const long t0 = forwarder->TradesForwarded();
        const auto w0 = std::chrono::steady_clock::now();
        ovbench::ServeEvents(3000ms);
        // The last writes' paints: a frame more.
        const std::vector<Stamp> ov2Writes = forwarder->TakeOv2(), bareWrites = forwarder->TakeBare();
        ovbench::ServeEvents(100ms);
        const double wall = double((std::chrono::steady_clock::now() - w0).count());
        const long t1 = forwarder->TradesForwarded();
        const std::vector<Stamp> ov2Paints = std::exchange(bookPaints->painted, {}), barePaints = BarePaints();
        const std::vector<double> ov2 = ov2Matcher.Match(ov2Writes, ov2Paints);
        const std::vector<double> base = bareMatcher.Match(bareWrites, barePaints);
        state.counters["ov2_paints/s"] = double(ov2Paints.size()) * 1e9 / wall;
        state.counters["bare_paints/s"] = double(barePaints.size()) * 1e9 / wall;
        state.SetIterationTime(wall / 1e9);
        Report(state, "ov2", ov2);
        Report(state, "bare", base);
        state.counters["measured"] = double(ov2.size());
        state.counters["bare_measured"] = double(base.size());
        const double rate = double(t1 - t0) * 1e9 / wall;
        state.counters["trades/s"] = rate;
        ov2All.insert(ov2All.end(), ov2.begin(), ov2.end());
        bareAll.insert(bareAll.end(), base.begin(), base.end());
        if (rate < 0.95 * kRate) {
            const std::string why = "achieved " + std::to_string(long(rate)) + " trades/s, under 95 % of " +
                                    std::to_string(kRate) + ": refused";
            state.SkipWithError(why.c_str());
        }
    }
}
BENCHMARK(BM_QuoteToBookAt2000TradesPerSecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void Ready(ovui::COV2App& ov2, const std::string& self)
{
    setupError = ovbench::LogInAndChoose(ov2, kStocks, Codes()[0]);
    if (!setupError.empty())
        return;
    ovui::CHogaWnd* book = nullptr;
    for (QWidget* w : ov2.MainFrame()->findChildren<QWidget*>())
        if (auto* b = dynamic_cast<ovui::CHogaWnd*>(w))
            book = b;
    if (!book || !ovp::test::ServeUntil([&] { return book->Shown()->quote.volume > 0; }, 30s)) {
        setupError = "the order book did not show the first stock's trades";
        return;
    }
    static BookPaints paints(*book);
    bookPaints = &paints;
    bare = Spawn({self, "--bare-book", std::to_string(forwarder->barePort)});
    if (bare.pid <= 0 || !ovp::test::ServeUntil([&] { return !BarePaints().empty(); }, 30s))
        setupError = "the baseline's process did not paint the feed";
    ovbench::ServeEvents(1000ms);
}

void PrintPooled(const char* side, const std::vector<double>& ms)
{
    std::printf("%s, all repetitions (%zu trades): p50 %.2f, p90 %.2f, p99 %.2f, max %.2f ms; over 16.7 ms %.1f %%\n",
                side, ms.size(), Percentile(ms, 0.5), Percentile(ms, 0.9), Percentile(ms, 0.99),
                ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()),
                ms.empty() ? 0
                           : 100.0 * double(std::count_if(ms.begin(), ms.end(), [](double d) { return d > 16.7; })) /
                                 double(ms.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string_view(argv[1]) == "--bare-book")
        return RunBareBook(argc, argv, quint16(std::atoi(argv[2])));
    Market market = StartMarket("bench-quote-latency");
    if (market.port == 0)
        return 1;
    int code = 1;
    {
        Forwarder through(market.port, Codes()[0]);
        forwarder = &through;
        const std::string self = fs::canonical("/proc/self/exe").string();
        code = ovbench::RunBenchmarksInOv2(argc, argv, "bench-quote-latency",
                                           [&](ovui::COV2App& ov2) { Ready(ov2, self); },
                                           {"127.0.0.1", std::to_string(through.ov2Port), std::to_string(kMember)});
        End(bare);
        PrintPooled("OV2", ov2All);
        PrintPooled("bare one-timer widget", bareAll);
    }
    EndMarket(market);
    return code;
}
