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
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpDownload.h"
#include "platform/net/HttpTransfer.h"
#include "platform/testing/LoopbackListener.h"
#include "platform/testing/MisbehavingHttpServer.h"
#include "platform/tests/QStringPrinter.h"
#include "platform/tests/QtEventWait.h"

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
    RefusingPort() : fd_(test::BindLoopback(&port_)) {}
    ~RefusingPort() { ::close(fd_); }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/x").arg(port_)); }

private:
    int port_ = 0;  // before fd_, which fills it
    int fd_;
};

// A certificate and key made for 127.0.0.1 alone, for the TLS server below; the tests trust it.
constexpr const char* kTestCertificate = "-----BEGIN CERTIFICATE-----\n"
                                         "MIIBkDCCATagAwIBAgIUbnqZEcVsS/0VF02ldrRmiM78Mp4wCgYIKoZIzj0EAwIw\n"
                                         "FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNjE1NTcyMFoYDzIxMjYxMTIy\n"
                                         "MTU1NzIwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO\n"
                                         "PQMBBwNCAAQ4Xe3vp303RODq+SPs3Ublp7XsU5coCMdqZZNyikJDCh6YoeSVmNdP\n"
                                         "enGlOxSN65POurOKIOkduKZvLJu3QIQCo2QwYjAdBgNVHQ4EFgQUKMShpPyYKaa9\n"
                                         "84A2CbjTMT9CdDIwHwYDVR0jBBgwFoAUKMShpPyYKaa984A2CbjTMT9CdDIwDwYD\n"
                                         "VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC\n"
                                         "IDK6bbQRA1R/8lLMxi14GmIJSFUhBzMFd8aPNi2yBwlFAiEAiiWISU32Ps0VAFrL\n"
                                         "a08Kaxf2nvDAkMuJ0qk3G3sFleo=\n"
                                         "-----END CERTIFICATE-----\n";
constexpr const char* kTestKey = "-----BEGIN PRIVATE KEY-----\n"
                                 "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQggsfVglnaOombJ7vf\n"
                                 "z7q9/VgcgrQ/LGj8sjElrUOimi+hRANCAAQ4Xe3vp303RODq+SPs3Ublp7XsU5co\n"
                                 "CMdqZZNyikJDCh6YoeSVmNdPenGlOxSN65POurOKIOkduKZvLJu3QIQC\n"
                                 "-----END PRIVATE KEY-----\n";

// While it lives, the downloads of this process trust the test certificate (and nothing else).
class TrustTestCertificate {
public:
    TrustTestCertificate()
    {
        QFile pem(dir_.filePath("trusted.pem"));
        if (pem.open(QIODevice::WriteOnly))
            pem.write(kTestCertificate);
        SetTrustedCertificatesForTesting(pem.fileName().toStdString());
    }
    ~TrustTestCertificate() { SetTrustedCertificatesForTesting({}); }

private:
    QTemporaryDir dir_;
};

// A TLS web server on loopback, one connection at a time on a thread of its own: "/hello" is a
// page, "/to-plain" redirects to a plain http address, any other path is a body without end.
class TlsServer {
public:
    TlsServer() : thread_([this] { Serve(); }) {}
    ~TlsServer()
    {
        stop_ = true;
        thread_.join();
    }
    QUrl url(const QString& path, const QString& host = "127.0.0.1") const
    {
        return QUrl(QString("https://%1:%2%3").arg(host).arg(listen_.port()).arg(path));
    }
    long long bytesSent() const { return sent_.load(); }

private:
    void Serve()
    {
        while (!stop_) {
            const int fd = listen_.Accept(std::chrono::milliseconds(50));
            if (fd < 0)
                continue;
            QSslSocket s;
            s.setSocketDescriptor(fd);
            s.setLocalCertificate(QSslCertificate(QByteArray(kTestCertificate)));
            s.setPrivateKey(QSslKey(QByteArray(kTestKey), QSsl::Ec));
            s.startServerEncryption();
            if (!s.waitForEncrypted(5000))
                continue;
            // The request may have come with the end of the handshake.
            QByteArray request = s.readAll();
            while (!request.contains("\r\n\r\n") && s.waitForReadyRead(5000))
                request += s.readAll();
            const QByteArray path = request.split(' ').value(1);
            if (path == "/hello") {
                s.write("HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n안녕하세요");
            } else if (path == "/to-plain") {
                s.write("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/hello\r\nContent-Length: 0\r\n\r\n");
            } else {
                s.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
                const QByteArray block(64 * 1024, 'x');
                while (!stop_ && s.state() == QAbstractSocket::ConnectedState) {
                    if (s.bytesToWrite() == 0) {
                        s.write(block);
                        sent_ += block.size();
                    }
                    s.waitForBytesWritten(20);
                }
            }
            s.waitForBytesWritten(1000);
            s.disconnectFromHost();
            if (s.state() != QAbstractSocket::UnconnectedState)
                s.waitForDisconnected(1000);
        }
    }

    test::LoopbackListener listen_{4};
    std::atomic<bool> stop_{false};
    std::atomic<long long> sent_{0};
    std::thread thread_;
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

// Every way a server can answer, well or badly, on both roads: each download ends within its
// time-out with its reason (a whole answer, whatever its status, on the asynchronous road; a file
// only from a whole 200 on the blocking one), holds no more than its cap (in memory or in the
// temporary file), and lets go of the connection; the user can stop one that stalls.
TEST(DownloadLimits, EveryMisbehaviourEndsWithinItsLimitOnBothRoads)
{
    using F = test::MisbehavingHttpServer::Fault;
    using D = DownloadFailure;
    using namespace std::chrono_literals;
    test::MisbehavingHttpServer server(300ms);
    const DownloadLimits limits{256 * 1024, 700ms, 2500ms};
    const QByteArray chunked = QByteArray::fromStdString(test::MisbehavingHttpServer::ChunkedBody());
    struct Case {
        F fault;
        DownloadFailure failure;   // on both roads
        int status = 200;          // 0: no answer
        QByteArray body = {};      // when whole
        bool fileRefused = false;  // a whole answer that is no file: the blocking road says Status
    } cases[] = {
        {F::Stall, D::Stalled, 0},
        {F::Endless, D::TooBig},
        {F::Huge, D::TooBig},
        {F::Trickle, D::TimedOut},
        {F::Cut, D::CutShort},
        {F::Chunked, D::None, 200, chunked},
        {F::Moved, D::None, 200, chunked},
        {F::Overlong, D::None, 200, QByteArray(1000, 'x')},
        {F::Error, D::None, 500, "broken", true},
        {F::Flood, D::TooBig},
        {F::ChunkCut, D::CutShort},
        {F::Loop, D::Network, 0},
        {F::FloodHead, D::Network, 0},
        {F::Garbage, D::Network, 0},
        {F::ContinueFlood, D::TooBig, 0},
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
        EXPECT_EQ(r.failure, c.failure) << r.error.toStdString();
        EXPECT_EQ(r.ok, c.failure == D::None);
        EXPECT_EQ(r.error.isEmpty(), r.ok) << r.error.toStdString();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.received, r.body.size());
        EXPECT_LE(r.body.size(), limits.maxBytes);
        EXPECT_LE(progressed, limits.maxBytes);
        if (r.ok) {
            EXPECT_EQ(r.body, c.body);
        }

        const QString target = dir.filePath("file");
        t.restart();
        DownloadOptions options;
        options.limits = limits;
        const DownloadResult d = DownloadToFile(url, target, options);
        const DownloadFailure fileFailure = c.fileRefused ? D::Status : c.failure;
        EXPECT_LT(t.elapsed(), 2500 + 7500);
        EXPECT_EQ(d.failure, fileFailure) << d.error.toStdString();
        EXPECT_EQ(d.ok, fileFailure == D::None);
        EXPECT_EQ(d.status, c.status);
        EXPECT_LE(d.bytes, limits.maxBytes);
        if (d.ok) {
            EXPECT_EQ(ReadFile(target), c.body);
            QFile::remove(target);
        }
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no temporary left";
        EXPECT_TRUE(WaitFor([&] { return server.open() == 0; }, 10000)) << "the connection is let go";
    }
    // Nothing beyond what the caps allow was taken from the endless ones.
    EXPECT_LT(server.bytesSent(), 64ll << 20);
}

// The owner's thread away for a while in the middle of a body without end, on both roads: when it
// comes back, no read takes more than the bounded buffer at once, and meanwhile the server got no
// further than the system's own socket buffers, however high the cap.
TEST(DownloadLimits, ABusyOwnerTakesNoMoreThanTheReadBufferAtOnce)
{
    using namespace std::chrono_literals;
    const DownloadLimits limits{4ll << 30, 20s, 60s};
    constexpr qint64 kReadBuffer = 256 * 1024;
    constexpr long long kSystemBuffers = 24ll << 20;
    test::MisbehavingHttpServer server;
    const QUrl url(QString::fromStdString(server.Url(test::MisbehavingHttpServer::Fault::Endless)));
    // Away once, at the first piece; then the pieces that follow are measured until 8 MiB came.
    struct Owner {
        const test::MisbehavingHttpServer& server;
        qint64 largest = 0, previous = 0;
        long long whileAway = -1;
        bool Took(qint64 received)
        {
            if (whileAway < 0) {
                const long long before = server.bytesSent();
                std::this_thread::sleep_for(400ms);
                whileAway = server.bytesSent() - before;
            } else {
                largest = std::max(largest, received - previous);
            }
            previous = received;
            return received > (8 << 20);
        }
    };

    Owner client{server};
    HttpClient http;
    bool done = false, enough = false;
    const auto id = http.get(
        url, {}, [&](HttpResponse) { done = true; }, {}, limits,
        [&](qint64 received, qint64) { enough |= client.Took(received); });
    ASSERT_TRUE(WaitFor([&] { return enough; }));
    http.cancel(id);
    EXPECT_TRUE(done);
    EXPECT_LT(client.whileAway, kSystemBuffers);
    EXPECT_GT(client.largest, 0);
    EXPECT_LE(client.largest, kReadBuffer);

    Owner file{server};
    std::atomic<bool> cancel{false};
    DownloadOptions options;
    options.limits = limits;
    options.cancel = &cancel;
    options.progress = [&](qint64 received, qint64) {
        if (file.Took(received))
            cancel = true;
    };
    QTemporaryDir dir;
    const DownloadResult d = DownloadToFile(url, dir.filePath("f"), options);
    EXPECT_EQ(d.failure, DownloadFailure::Cancelled);
    EXPECT_LT(file.whileAway, kSystemBuffers);
    EXPECT_GT(file.largest, 0);
    EXPECT_LE(file.largest, kReadBuffer);
}

// https on both roads: a page arrives, a certificate that does not name the host and a redirect
// down to plain http are refused, and a body without end is stopped at the cap.
TEST(HttpClient, HttpsOnBothRoadsWithTheSameBound)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    using namespace std::chrono_literals;
    TrustTestCertificate trust;
    TlsServer server;
    QTemporaryDir dir;
    HttpClient client;
    struct Case {
        const char* name;
        QUrl url;
        bool ok;
    } cases[] = {
        {"page", server.url("/hello"), true},
        {"another host's certificate", server.url("/hello", "localhost"), false},
        {"down to plain http", server.url("/to-plain"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse r;
        bool done = false;
        client.get(c.url, {}, [&](HttpResponse response) { r = std::move(response), done = true; });
        ASSERT_TRUE(WaitFor([&] { return done; }));
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(r.body, c.ok ? QByteArray("안녕하세요") : QByteArray());
        if (!c.ok) {
            EXPECT_EQ(r.failure, DownloadFailure::Network);
        }
        const DownloadResult d = DownloadToFile(c.url, dir.filePath("page"));
        EXPECT_EQ(d.ok, c.ok) << d.error.toStdString();
        EXPECT_EQ(ReadFile(dir.filePath("page")), c.ok ? QByteArray("안녕하세요") : QByteArray("<missing>"));
        QFile::remove(dir.filePath("page"));
    }

    HttpResponse r;
    bool done = false;
    client.get(server.url("/endless"), {}, [&](HttpResponse response) { r = std::move(response), done = true; }, {},
               {1 << 20, 20s, 60s});
    ASSERT_TRUE(WaitFor([&] { return done; }));
    EXPECT_EQ(r.failure, DownloadFailure::TooBig);
    EXPECT_LE(r.received, 1 << 20);
    EXPECT_LT(server.bytesSent(), 24ll << 20);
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
    for (DownloadKind k :
         {DownloadKind::Manifest, DownloadKind::TrainingDay, DownloadKind::ReplayDay, DownloadKind::NewsPage}) {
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
