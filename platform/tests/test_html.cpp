// The HTML view: its bridge answers pages of the allowed origins (the bundled pages and one local
// web server) and gives nothing to a page of another origin, even one that talks to the channel
// directly; the browser panel has no bridge; the bundled scheme serves the product's pages.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <thread>

#include "platform/html/BundledPageScheme.h"
#include "platform/html/HtmlView.h"
#include "platform/html/WebOrigin.h"
#include "platform/shell/HtmlPanel.h"
#include "platform/testing/RecordingLogSink.h"
#include "platform/tests/QStringPrinter.h"
#include "platform/tests/QtEventWait.h"

using namespace ovp;

// Chromium inside Qt WebEngine frees some objects through a base pointer of another size, which
// AddressSanitizer reports as a new/delete type mismatch in code that is not ours. Only that one
// check is off, and only in this program; ASAN_OPTIONS from the environment still apply on top.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

namespace {

bool WaitFor(const std::function<bool()>& done, int limitMs = 60000)
{
    return ServeEventsUntil(done, limitMs, 2);
}

QString ChannelClient()
{
    QFile f(":/qtwebchannel/qwebchannel.js");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Tries the bridge twice: through window.external as a page of ours would, then through the raw
// channel with a client of its own, as a hostile page would. The outcome goes to the title.
QString ProbePage()
{
    return QString(R"(<!doctype html><html><head><meta charset="utf-8"><title>loading</title>
<script>%1</script>
<script>
function finish(s) { document.title = s; }
async function run() {
  const ext = window.external;
  const hasShim = !!ext && typeof ext.Echo === "function";
  const shim = hasShim ? await ext.Echo("hi", 5) : "none";
  const values = hasShim ? [ext.CallPacket(), ext.CallValue("K1"), ext.CallValue("missing")].join(",") : "none";
  if (!(window.qt && qt.webChannelTransport)) { finish(`shim=${shim}|values=${values}|raw=notransport`); return; }
  // A second client takes the transport over from ours; the late reply to our call then finds no
  // callback in it, which the page logs and which does no harm here.
  new QWebChannel(qt.webChannelTransport, function (ch) {
    const b = ch.objects.ovBridge;
    let raw = "noanswer";
    b.answered.connect(function (id, a) { if (id === 777) raw = a; });
    // The reply to the call itself comes after any answer the program would have sent.
    b.invoke(777, "Echo", ["raw"], function () { finish(`shim=${shim}|values=${values}|raw=${raw}`); });
  });
}
window.addEventListener("load", run);
</script></head><body>probe</body></html>)")
        .arg(ChannelClient());
}

// A local web server on a free loopback port, serving one page.
class PageServer {
public:
    explicit PageServer(std::string page)
    {
        server_.Get("/page.html", [page](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html; charset=utf-8");
        });
        // One request per connection: a kept-alive connection would hold stop() for seconds.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~PageServer()
    {
        server_.stop();
        thread_.join();
    }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/page.html").arg(port_)); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class EchoHandler final : public HtmlBridgeHandler {
public:
    QString call(const QString& method, const QStringList& args) override
    {
        calls.push_back(method + "(" + args.join(",") + ")");
        return "echo:" + args.join(",");
    }
    std::vector<QString> calls;
};

HtmlBridgeConfig DialogConfig(QStringList origins)
{
    HtmlBridgeConfig config;
    config.allowedOrigins = std::move(origins);
    config.commands = {"Echo"};
    config.values = {{"CallPacket", "<PKT><GBN>1000</GBN><K1>v1</K1></PKT>"}};
    config.lookups = {{"CallValue", {{"K1", "v1"}}}};
    return config;
}

QString LoadAndWait(HtmlView& view, const QUrl& url)
{
    view.load(url);
    EXPECT_TRUE(WaitFor([&] { return view.title().startsWith("shim=") || view.title().startsWith("bdy:"); }))
        << "page " << url.toString().toStdString() << " did not finish; title " << view.title().toStdString();
    return view.title();
}

}  // namespace

TEST(WebOrigin, IsSchemeHostAndPortAsPagesSeeIt)
{
    struct Case {
        QString url;
        QString origin;
    } cases[] = {
        {"http://127.0.0.1:8080/a/b.html?x=1", "http://127.0.0.1:8080"},
        {"https://News.Example.com/x", "https://news.example.com"},
        {"https://news.example.com:443/x", "https://news.example.com"},
        {"http://news.example.com:80/x", "http://news.example.com"},
        {"https://news.example.com:8443/x", "https://news.example.com:8443"},
        {"ovres://app/341.html", "ovres://app"},
        {"file:///etc/passwd", ""},
        {"data:text/html,hi", ""},
        {"about:blank", ""},
        {"relative/page.html", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebOrigin(QUrl(c.url)), c.origin) << c.url.toStdString();
    EXPECT_EQ(WebOrigin(BundledPageScheme::url("341.html")), BundledPageScheme::origin());
}

// The views compose in software: with OpenGL a virtual display (Xvfb) shows their windows black.
TEST(HtmlView, PagesAreComposedInSoftwareSoEveryDisplayDrawsThem)
{
    EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    HtmlView view(HtmlView::Kind::Dialog);
    view.resize(300, 200);
    view.setHtml(QStringLiteral("<body style='margin:0;background:rgb(201,192,172)'></body>"));
    view.show();
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = view.grab().toImage();
        return shot.pixelColor(150, 100) == QColor(201, 192, 172);
    })) << "the page was never drawn";
}

TEST(HtmlView, BridgeAnswersOnlyPagesOfTheAllowedOrigins)
{
    ASSERT_FALSE(ChannelClient().isEmpty());
    const std::string page = ProbePage().toStdString();
    PageServer allowed(page), other(page);
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    QFile f(bundle.filePath("probe.html"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(page.data(), qint64(page.size()));
    f.close();
    BundledPageScheme::install(bundle.path());

    const QString answered = "shim=echo:hi,5|values=<PKT><GBN>1000</GBN><K1>v1</K1></PKT>,v1,|raw=echo:raw";
    struct Case {
        const char* name;
        QUrl url;
        QString title;
        int calls;
    } cases[] = {
        {"bundled page", BundledPageScheme::url("probe.html"), answered, 2},
        {"allowed web server", allowed.url(), answered, 2},
        {"another port of the same host", other.url(), "shim=none|values=none|raw=noanswer", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EchoHandler handler;
        HtmlView view(HtmlView::Kind::Dialog);
        HtmlBridge* bridge =
            view.enableBridge(DialogConfig({BundledPageScheme::origin(), WebOrigin(allowed.url())}), handler);
        ASSERT_NE(bridge, nullptr);
        int refused = 0;
        QObject::connect(bridge, &HtmlBridge::refused, [&] { ++refused; });
        view.resize(400, 300);
        view.show();
        EXPECT_EQ(LoadAndWait(view, c.url), c.title);
        EXPECT_EQ(int(handler.calls.size()), c.calls);
        if (c.calls == 0) {
            EXPECT_EQ(refused, 1) << "the raw call reached the program and was dropped";
        } else {
            EXPECT_EQ(handler.calls, (std::vector<QString>{"Echo(hi,5)", "Echo(raw)"}));
        }
    }
}

TEST(HtmlView, AFloodOfRefusedCallsLogsOnlyAFewLines)
{
    // A page of a foreign origin that calls in a loop: every call is refused, but the log gets a
    // few lines, the last of them counting what it left out.
    EchoHandler handler;
    HtmlView view(HtmlView::Kind::Dialog);
    HtmlBridge* bridge = view.enableBridge(DialogConfig({BundledPageScheme::origin()}), handler);
    ASSERT_NE(bridge, nullptr);
    int refused = 0;
    QObject::connect(bridge, &HtmlBridge::refused, [&] { ++refused; });
    ovp::test::RecordingLogSink log;
    for (int i = 0; i < 500; ++i)
        bridge->invoke(i, "Echo", {"x"});
    EXPECT_EQ(refused, 500);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_GE(log.count("HTML bridge: call"), 1);
    EXPECT_LE(log.count("HTML bridge: call"), 10);
}

TEST(HtmlView, BrowserPanelHasNoBridgeAndNoContextMenu)
{
    PageServer server(ProbePage().toStdString());
    EchoHandler handler;
    HtmlView panel(HtmlView::Kind::BrowserPanel);
    EXPECT_EQ(panel.enableBridge(DialogConfig({WebOrigin(server.url())}), handler), nullptr);
    EXPECT_EQ(panel.contextMenuPolicy(), Qt::NoContextMenu);
    panel.show();
    EXPECT_EQ(LoadAndWait(panel, server.url()), "shim=none|values=none|raw=notransport");
    EXPECT_TRUE(handler.calls.empty());
}

TEST(HtmlView, CallScriptPassesTheTextAsData)
{
    PageServer server(R"(<!doctype html><html><head><title>ready</title><script>
      function setBdy(html) { document.title = "bdy:" + html; }
    </script></head><body></body></html>)");
    HtmlView view(HtmlView::Kind::Dialog);
    view.show();
    view.load(server.url());
    ASSERT_TRUE(WaitFor([&] { return view.title() == "ready"; }));
    view.callScript("noSuchFunction", "x");  // ignored
    const QString text = "뉴스 <b>'1'</b> \"2\" </script> \\ ${3}";
    view.callScript("setBdy", text);
    ASSERT_TRUE(WaitFor([&] { return view.title().startsWith("bdy:"); }));
    EXPECT_EQ(view.title(), "bdy:" + text);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium's sandbox cannot start for root, which is who runs the tests in CI.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    HtmlView::prepareApplication();
    QApplication app(argc, argv);
    ovp::HtmlPanel::applicationMade();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
