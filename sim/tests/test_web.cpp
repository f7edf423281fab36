// ovsim's web server over loopback, read byte by byte as a client sees it: a route answers from
// the request's query, every request is recorded with its headers, and each fault switch acts on
// the answers of the routes and of the folder's files alike.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "RawHttp.h"
#include "sim/web/WebServer.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The folder's name carries the process id, so test programs running side by side do not share
// files.
class Web : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("ovsim-web-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The unnamed stream closes at the end of this statement, so the page is complete on disk
        // before the server starts.
        std::ofstream(folder / "page.html") << kFile;
        // Port 0 lets the system pick a free port; the tests read it back with Port().
        web = std::make_unique<WebServer>(WebOptions{.port = 0, .dataFolder = folder});
    }
    void TearDown() override
    {
        // The server goes first, since it serves files from the folder removed next.
        web.reset();
        fs::remove_all(folder);
    }
    static constexpr const char* kFile = "<html><body>재료 달력 2026-12</body></html>";
    fs::path folder;
    std::unique_ptr<WebServer> web;
};

TEST_F(Web, ARouteAnswersFromItsQueryAndEveryRequestIsRecordedWithItsHeaders)
{
    web->AddRoute("/search.aspx", [](const WebServer::Request& r) {
        if (r.Query("code").empty())
            return WebServer::Reply{400, "no code"};
        return WebServer::Reply{200, r.Query("code") + " " + r.Query("name"), "text/plain; charset=utf-8"};
    });
    struct Case {
        std::string target;
        int status;
        std::string body;
    };
    // %EC%82%BC%EC%84%B1 is the UTF-8 of 삼성, so the query must arrive decoded. The file is asked
    // for with a query that must not become part of its name.
    for (const Case& c : {Case{"/search.aspx?code=005930&name=%EC%82%BC%EC%84%B1", 200, "005930 삼성"},
                          Case{"/search.aspx?name=x", 400, "no code"}, Case{"/page.html?x=1", 200, kFile},
                          Case{"/missing.html", 404, ""}}) {
        SCOPED_TRACE(c.target);
        // The number of requests so far makes each value different, probe 0 to probe 3, so the
        // match below proves that the last record is this request and not an earlier one.
        const std::string probe = "probe " + std::to_string(web->Requests().size());
        const Answer a = Read(Get(web->Port(), c.target, "X-Probe: " + probe + "\r\n"));
        EXPECT_EQ(a.status, c.status);
        if (c.status == 200 || !c.body.empty()) {
            EXPECT_EQ(a.body, c.body);
        }
        const auto asked = web->Requests().back();
        EXPECT_EQ(asked.target, c.target);
        EXPECT_EQ(asked.Header("x-probe"), probe);  // names in any case
        EXPECT_EQ(asked.Header("Host"), "127.0.0.1");
        EXPECT_EQ(asked.Header("Cookie"), "");
    }
    // The record keeps the target as sent, while path drops the query and Query decodes its
    // values.
    EXPECT_EQ(web->Requests()[0].Query("name"), "삼성");
    EXPECT_EQ(web->Requests()[0].path, "/search.aspx");
}

TEST_F(Web, EachFaultSwitchActsOnRoutesAndFiles)
{
    const std::string routed = "<html>" + std::string(400, 'x') + "</html>";
    web->AddPage("/notice.html", routed);
    struct Case {
        const char* what;
        WebFaults faults;
        int status;
        bool lengthSent;  // Content-Length present
        bool whole;       // the whole body arrived
    };
    const Case cases[] = {
        {"none", {}, 200, true, true},
        {"status", {.status = 503}, 503, true, true},
        {"truncated body", {.truncatedBody = true}, 200, true, false},
        {"no Content-Length", {.noContentLength = true}, 200, false, true},
        {"delay", {.delay = 300ms}, 200, true, true},
    };
    for (const Case& c : cases)
        for (const auto& [target, body] : {std::pair<std::string, std::string>{"/notice.html", routed},
                                           std::pair<std::string, std::string>{"/page.html", kFile}}) {
            SCOPED_TRACE(std::string(c.what) + " " + target);
            // Replaces the faults of the case before, so one fault does not carry over into the
            // next.
            web->SetFaults(c.faults);
            const auto start = std::chrono::steady_clock::now();
            const Answer a = Read(Get(web->Port(), target));
            const auto waited = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(a.status, c.status);
            EXPECT_FALSE(a.chunked);
            // The length is that of the full page even when the body is cut: for the 413-byte
            // notice the header says 413 and 206 bytes arrive. Without the header the answer must
            // not turn to chunks, which leaves the closing of the connection to mark its end.
            EXPECT_EQ(a.contentLength, c.lengthSent ? std::to_string(body.size()) : "");
            if (c.whole)
                EXPECT_EQ(a.body, body);
            else
                EXPECT_EQ(a.body, body.substr(0, body.size() / 2));
            // A lower bound only: the answer never comes before the delay.
            EXPECT_GE(waited, c.faults.delay);
        }
    web->SetFaults({});
}

}  // namespace
