// The live broadcast at ovsim's relay: the consent request (8007) answered from the options, not
// at all without a consent, and with the member's own after the consent page recorded it at the
// web server; the broadcast's start and end pushed a while after the member's login.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <filesystem>
#include <thread>

#include <unistd.h>

#include "RawHttp.h"
#include "RelayTestClient.h"
#include "sim/relay/RelayLive.h"
#include "sim/relay/RelayServer.h"
#include "sim/web/WebServer.h"

namespace {

using namespace std::chrono_literals;

// The wait ends at the first packet of any kind, so later login answers may still arrive while the
// caller goes on; tests therefore pick packets by kind and not by position. A failed wait is
// recorded but the client is returned all the same.
std::unique_ptr<RelayTestClient> LoggedOn(RelayServer& relay, int member)
{
    auto c = std::make_unique<RelayTestClient>(relay.Port());
    c->Send("<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>" + std::to_string(member) + "</OVSEQ></PKT>");
    EXPECT_TRUE(c->WaitFor([](auto& ps) { return !ps.empty(); }));
    return c;
}

// Keeps the order of arrival, so the first element is the oldest answer of that kind and back()
// the newest.
std::vector<std::string> OfKind(const std::vector<std::string>& packets, int kind)
{
    std::vector<std::string> out;
    for (const auto& p : packets)
        if (RelayServer::Kind(p) == kind)
            out.push_back(p);
    return out;
}

TEST(RelayLive, TheConsentIsAnsweredFromTheOptionsOrTheConsentPage)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("relay-live-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        const char* what;
        std::optional<LiveOptions::Consent> options;
        const char* expected;  // null: no answer
    } cases[] = {
        {"none", std::nullopt, nullptr},
        {"agreed", LiveOptions::Consent{"Y", "N", "N"}, "<AGREE>Y</AGREE><DISAGREE>N</DISAGREE><DISABLED>N</DISABLED>"},
        {"refused", LiveOptions::Consent{"N", "Y", "N"},
         "<AGREE>N</AGREE><DISAGREE>Y</DISAGREE><DISABLED>N</DISABLED>"},
        {"disabled", LiveOptions::Consent{"N", "N", "Y"},
         "<AGREE>N</AGREE><DISAGREE>N</DISAGREE><DISABLED>Y</DISABLED>"},
    };
    // Each case gets its own servers, because the one before ends with a refusal recorded through
    // the page, which must not answer for this case's options.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RelayServer relay(RelayOptions{});
        WebServer web(WebOptions{.port = 0, .dataFolder = folder});
        RelayLive live(relay, LiveOptions{.consent = c.options, .eventSeq = 9});
        // Has to come before the page requests below, which reach the consent through this web
        // server.
        live.Install(web);
        auto member = LoggedOn(relay, 1234);
        member->Send("<PKT><GBN>8007</GBN></PKT>");
        if (c.expected) {
            ASSERT_TRUE(member->WaitFor([](auto& ps) { return !OfKind(ps, 8007).empty(); }));
            EXPECT_EQ(OfKind(member->Packets(), 8007)[0],
                      std::string("<PKT><GBN>8007</GBN><EVT_SEQ>9</EVT_SEQ>") + c.expected + "</PKT>");
        } else {
            // The keep-alive's answer comes after the consent request's would have.
            member->Send("<PKT><GBN>900000</GBN></PKT>");
            ASSERT_TRUE(member->WaitFor([](auto& ps) { return !OfKind(ps, 900000).empty(); }));
            EXPECT_TRUE(OfKind(member->Packets(), 8007).empty());
        }
        // The member agrees on the consent page: the next answer says so (a bad query changes nothing).
        EXPECT_NE(Get(web.Port(), "/bc_consent.aspx?mbrno=1234&answer=maybe").find(" 400 "), std::string::npos);
        EXPECT_NE(Get(web.Port(), "/bc_consent.aspx?mbrno=1234&answer=Y").find(" 200 "), std::string::npos);
        // The client keeps the packets it has received, so an earlier answer would satisfy a plain
        // "not empty" wait at once. Counting first makes the wait end only on a new one: from 0 to
        // 1 in the case without a consent, from 1 to 2 in the others.
        const std::size_t before = OfKind(member->Packets(), 8007).size();
        member->Send("<PKT><GBN>8007</GBN></PKT>");
        ASSERT_TRUE(member->WaitFor([&](auto& ps) { return OfKind(ps, 8007).size() > before; }));
        // The same answer is expected in all four cases: the page's consent outranks the options,
        // so "disabled" goes from N, N, Y to Y, N, N, while the event number stays 9.
        EXPECT_EQ(OfKind(member->Packets(), 8007).back(),
                  "<PKT><GBN>8007</GBN><EVT_SEQ>9</EVT_SEQ><AGREE>Y</AGREE><DISAGREE>N</DISAGREE>"
                  "<DISABLED>N</DISABLED></PKT>");
        // The page offers to take the consent back; taken back, the next answer says so.
        std::ifstream page(std::filesystem::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/web/bc_agree.aspx");
        // Read from the source tree, so OV_SOURCE_DIR must be set. A page that can't be opened
        // gives an empty text and fails the next check.
        const std::string pageText((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
        // The brackets make the phrase match only as the whole text between two tags.
        EXPECT_NE(pageText.find(">동의하지 않습니다<"), std::string::npos);
        EXPECT_NE(Get(web.Port(), "/bc_consent.aspx?mbrno=1234&answer=N").find(" 200 "), std::string::npos);
        const std::size_t agreed = OfKind(member->Packets(), 8007).size();
        member->Send("<PKT><GBN>8007</GBN></PKT>");
        ASSERT_TRUE(member->WaitFor([&](auto& ps) { return OfKind(ps, 8007).size() > agreed; }));
        EXPECT_EQ(OfKind(member->Packets(), 8007).back(),
                  "<PKT><GBN>8007</GBN><EVT_SEQ>9</EVT_SEQ><AGREE>N</AGREE><DISAGREE>Y</DISAGREE>"
                  "<DISABLED>N</DISABLED></PKT>");
    }
    std::filesystem::remove_all(folder);
}

TEST(RelayLive, TheBroadcastStartsAndEndsAfterTheLogin)
{
    RelayServer relay(RelayOptions{});
    RelayLive live(relay, LiveOptions{.consent = std::nullopt, .eventSeq = 5, .startAfterMs = 50, .stopAfterMs = 50});
    auto member = LoggedOn(relay, 1234);
    // Packets pushed before this wait starts count too, so the short delays can't make it miss the
    // start.
    ASSERT_TRUE(member->WaitFor([](auto& ps) { return OfKind(ps, 8004).size() == 2; }));
    const auto pushed = OfKind(member->Packets(), 8004);
    // Only the start carries CONFIRM; the order of the two packets is checked as well.
    EXPECT_EQ(pushed[0], "<PKT><GBN>8004</GBN><STAT>START</STAT><EVT_SEQ>5</EVT_SEQ><CONFIRM>0</CONFIRM></PKT>");
    EXPECT_EQ(pushed[1], "<PKT><GBN>8004</GBN><STAT>STOP</STAT><EVT_SEQ>5</EVT_SEQ></PKT>");
}

}  // namespace
