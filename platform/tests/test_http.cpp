// HTTP against a local server on loopback: the asynchronous GET (several in flight, answers on
// the owner's thread) and the blocking download that replaces its file only when all arrived.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpDownload.h"
#include "platform/tests/QStringPrinter.h"
#include "platform/tests/QtEventWait.h"
#include "platform/testing/MisbehavingHttpServer.h"

using namespace ovp;

namespace {

bool WaitFor(const std::function<bool()>& done, int limitMs = 30000)
{
    return ServeEventsUntil(done, limitMs, 1);
}

std::string BigBody()
{
    std::string s(8 << 20, '\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = char('a' + (i * 7 + i / 4096) % 26);
    return s;
}

// The web server: a page, a missing page, a large body, a body cut short, a request that waits
// until the test lets it go, and an echo of the request headers.
class TestServer {
public:
    TestServer() : big_(BigBody())
    {
        server_.set_keep_alive_max_count(1);
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("안녕하세요", "text/plain; charset=utf-8");
        });
        server_.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            std::string out;
            for (const char* h : {"X-Ov-Test", "X-Second", "User-Agent", "Cache-Control", "Pragma"})
                out += std::string(h) + "=" + req.get_header_value(h) + "\n";
            res.set_content(out, "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(big_, "application/octet-stream");
        });
        server_.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0)
                                             return false;  // drop the connection half-way
                                         std::string part(50000, 'x');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        server_.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            held_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return released_; });
            res.set_content("late", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TestServer()
    {
        release();
        server_.stop();
        thread_.join();
    }
    QUrl url(const QString& path) const { return QUrl(QString("http://127.0.0.1:%1%2").arg(port_).arg(path)); }
    const std::string& big() const { return big_; }
    bool held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }

private:
    httplib::Server server_;
    std::string big_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false, released_ = false;
};

// A loopback port that is bound but not listening: connecting to it is refused, and no other
// program can take it while the socket is open.
class RefusingPort {
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/x").arg(port_)); }

private:
    int fd_;
    int port_ = 0;
};

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(HttpClient, ExtraHeaderTextBecomesHeaderLines)
{
    using H = QList<std::pair<QByteArray, QByteArray>>;
    struct Case {
        QString text;
        H headers;
    } cases[] = {
        {"X-Ov-Test: 1\r\nX-Second: two\r\n", {{"X-Ov-Test", "1"}, {"X-Second", "two"}}},
        {"Referer:http://a/b?c=d:e", {{"Referer", "http://a/b?c=d:e"}}},
        {"A: 1\n\r\nB: 2\r\n\r\n", {{"A", "1"}, {"B", "2"}}},
        {"no colon\r\n: no name\r\nBad Name: x\r\n", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpClient::parseHeaders(c.text), c.headers) << c.text.toStdString();
}

TEST(HttpClient, ReportsEveryOutcomeOnTheOwnersThread)
{
    TestServer server;
    RefusingPort refused;
    HttpClient client;
    struct Case {
        const char* name;
        QUrl url;
        QString headers;
        bool ok;
        int status;
        QByteArray body;  // empty: checked separately
    };
    const Case cases[] = {
        {"page", server.url("/hello"), {}, true, 200, QByteArray("안녕하세요")},
        {"extra headers", server.url("/headers"), "X-Ov-Test: 1\r\nX-Second: two\r\n", true, 200, {}},
        {"not found", server.url("/missing"), {}, true, 404, QByteArray("not here")},
        {"large body", server.url("/big"), {}, true, 200, {}},
        {"cut short", server.url("/truncated"), {}, false, 200, {}},
        {"refused", refused.url(), {}, false, 0, {}},
    };
    std::map<std::string, HttpResponse> results;
    std::map<std::string, bool> sent;
    bool offThread = false;
    // All at once: several requests are in flight together.
    for (const Case& c : cases) {
        client.get(
            c.url, c.headers,
            [&, name = std::string(c.name)](HttpResponse r) {
                offThread |= QThread::currentThread() != qApp->thread();
                results[name] = std::move(r);
            },
            [&, name = std::string(c.name)] {
                offThread |= QThread::currentThread() != qApp->thread();
                sent[name] = true;
            });
    }
    ASSERT_TRUE(WaitFor([&] { return results.size() == std::size(cases); }));
    EXPECT_FALSE(offThread);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResponse& r = results[c.name];
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.received, r.body.size());
        EXPECT_EQ(r.error.isEmpty(), c.ok);
        if (!c.body.isEmpty()) {
            EXPECT_EQ(r.body, c.body);
            EXPECT_EQ(r.contentLength, c.body.size());
        }
        if (c.status != 0) {
            EXPECT_TRUE(sent[c.name]) << "a request that reached the server was sent";
        }
    }
    EXPECT_EQ(results["extra headers"].body.split('\n').mid(0, 2), (QList<QByteArray>{"X-Ov-Test=1", "X-Second=two"}));
    EXPECT_EQ(results["large body"].body.toStdString(), server.big());
    EXPECT_EQ(results["large body"].contentLength, qint64(server.big().size()));
    EXPECT_EQ(results["cut short"].contentLength, 100000);
    EXPECT_LT(results["cut short"].received, 100000);
}

TEST(HttpClient, DestroyedClientCallsNothingBack)
{
    TestServer server;
    bool called = false;
    {
        HttpClient client;
        client.get(server.url("/hold"), {}, [&](HttpResponse) { called = true; });
        ASSERT_TRUE(WaitFor([&] { return server.held(); }));
    }
    server.release();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(called);
}

TEST(HttpDownload, ReplacesTheFileOnlyWithAWholeBody)
{
    TestServer server;
    RefusingPort refused;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("OV2.zip");
    struct Case {
        const char* name;
        QUrl url;
        bool ok;
        int status;
    } cases[] = {
        {"not found", server.url("/missing"), false, 404},
        {"refused", refused.url(), false, 0},
        {"cut short", server.url("/truncated"), false, 200},
        {"large body", server.url("/big"), true, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();

        const DownloadResult r = DownloadToFile(c.url, target);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error.isEmpty(), c.ok);
        if (c.ok) {
            EXPECT_EQ(r.bytes, qint64(server.big().size()));
            EXPECT_EQ(ReadFile(target).toStdString(), server.big());
        } else {
            EXPECT_EQ(ReadFile(target), "old") << "a failed download leaves the file as it was";
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"OV2.zip"})
            << "no temporary left";
    }

    // The agent and the no-cache request reach the server.
    const QString headers = dir.filePath("headers.txt");
    ASSERT_TRUE(DownloadToFile(server.url("/headers"), headers).ok);
    const QByteArray seen = ReadFile(headers);
    EXPECT_TRUE(seen.contains("User-Agent=OV SESSION\n")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("Cache-Control=no-cache\n"));
    EXPECT_TRUE(seen.contains("Pragma=no-cache\n"));

    const DownloadResult noFolder = DownloadToFile(server.url("/hello"), dir.filePath("no/such/folder/file"));
    EXPECT_FALSE(noFolder.ok);
    EXPECT_TRUE(noFolder.error.contains("no/such/folder/file")) << noFolder.error.toStdString();
}

// Every way a server can misbehave, on both roads: each download ends within its time-out with
// its reason, holds no more than its cap (in memory or in the temporary file), and lets go of the
// connection; the user can stop one that stalls.
TEST(DownloadLimits, EveryMisbehaviourEndsWithinItsLimitOnBothRoads)
{
    using F = test::MisbehavingHttpServer::Fault;
    using namespace std::chrono_literals;
    test::MisbehavingHttpServer server(300ms);
    const DownloadLimits limits{256 * 1024, 700ms, 2500ms};
    struct Case {
        F fault;
        DownloadFailure failure;
    } cases[] = {
        {F::Stall, DownloadFailure::Stalled},   {F::Endless, DownloadFailure::TooBig},
        {F::Huge, DownloadFailure::TooBig},     {F::Trickle, DownloadFailure::TimedOut},
        {F::Cut, DownloadFailure::CutShort},
    };
    QTemporaryDir dir;
    HttpClient client;
    for (const Case& c : cases) {
        const QUrl url(QString::fromStdString(server.Url(c.fault)));
        SCOPED_TRACE(test::MisbehavingHttpServer::Path(c.fault));
        QElapsedTimer t;
        t.start();
        HttpResponse r;
        bool done = false;
        qint64 progressed = 0;
        client.get(
            url, {}, [&](HttpResponse response) { r = std::move(response), done = true; }, {}, limits,
            [&](qint64 received, qint64) { progressed = received; });
        ASSERT_TRUE(WaitFor([&] { return done; }, 20000));
        EXPECT_LT(t.elapsed(), 2500 + 7500);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, c.failure) << r.error.toStdString();
        EXPECT_LE(r.body.size(), limits.maxBytes);
        EXPECT_LE(progressed, limits.maxBytes);

        const QString target = dir.filePath("file");
        t.restart();
        DownloadOptions options;
        options.limits = limits;
        const DownloadResult d = DownloadToFile(url, target, options);
        EXPECT_LT(t.elapsed(), 2500 + 7500);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.failure, c.failure) << d.error.toStdString();
        EXPECT_LE(d.bytes, limits.maxBytes);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no temporary left";
        EXPECT_TRUE(WaitFor([&] { return server.open() == 0; }, 10000)) << "the connection is let go";
    }
    // Nothing beyond what the caps allow was taken from the endless ones.
    EXPECT_LT(server.bytesSent(), 64ll << 20);
}

TEST(DownloadLimits, TheUserStopsADownloadOnEitherRoad)
{
    test::MisbehavingHttpServer server;
    const QUrl url(QString::fromStdString(server.Url(test::MisbehavingHttpServer::Fault::Stall)));
    HttpClient client;
    HttpResponse r;
    bool done = false;
    const auto id = client.get(url, {}, [&](HttpResponse response) { r = std::move(response), done = true; });
    ASSERT_TRUE(WaitFor([&] { return server.open() == 1; }));
    client.cancel(id);
    ASSERT_TRUE(WaitFor([&] { return done; }, 5000));
    EXPECT_EQ(r.failure, DownloadFailure::Cancelled);

    std::atomic<bool> cancel{false};
    DownloadOptions options;
    options.cancel = &cancel;
    QTemporaryDir dir;
    std::thread stopper([&] {
        while (server.open() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    QElapsedTimer t;
    t.start();
    const DownloadResult d = DownloadToFile(url, dir.filePath("file"), options);
    stopper.join();
    EXPECT_EQ(d.failure, DownloadFailure::Cancelled);
    EXPECT_LT(t.elapsed(), 10000);
}

TEST(DownloadLimits, EachKindHasItsCapAndAnArchiveThatOfItsSignedSize)
{
    EXPECT_LE(LimitsFor(DownloadKind::Manifest).maxBytes, 1 << 20);
    EXPECT_LE(LimitsFor(DownloadKind::Signature).maxBytes, 4096);
    EXPECT_LE(LimitsFor(DownloadKind::NewsPage).maxBytes, 1 << 20);
    EXPECT_LT(LimitsFor(DownloadKind::ReplayDay).maxBytes, 60 << 20);
    for (DownloadKind k : {DownloadKind::Manifest, DownloadKind::TrainingDay, DownloadKind::ReplayDay,
                           DownloadKind::NewsPage}) {
        EXPECT_GT(LimitsFor(k).stall.count(), 0);
        EXPECT_LE(LimitsFor(k).total.count(), 120'000);
    }
    const DownloadLimits small = ArchiveLimits(1000), big = ArchiveLimits(100 << 20);
    EXPECT_GE(small.maxBytes, 1000);
    EXPECT_LT(small.maxBytes, 1 << 20);
    EXPECT_GE(big.maxBytes, 100 << 20);
    EXPECT_LT(big.maxBytes, 102 << 20);
    EXPECT_GT(big.total, small.total);
    SetLimitsFor(DownloadKind::NewsPage, {10, std::chrono::milliseconds(1), std::chrono::milliseconds(2)});
    EXPECT_EQ(LimitsFor(DownloadKind::NewsPage).maxBytes, 10);
    ResetDownloadLimits();
    EXPECT_GT(LimitsFor(DownloadKind::NewsPage).maxBytes, 10);
}
