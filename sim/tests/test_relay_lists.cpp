// The relay server keeps what the user interface changes in the member's own lists and gives it
// back in the next login: a watch-list group's codes (3009, echoed), alarm prices (3010, numbered
// and echoed; removed by SHCODE "DEL" and the SEQ) and close-price stocks (3020, echoed; removed
// by FLAG "DEL"); the groups' echo (3023) numbers the groups the user made; the notice request
// (4000) is answered with the member's notice as plain text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "common/link/BrokerHours.h"
#include "sim/relay/RelayServer.h"
#include "sim/tests/RelayTestClient.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Login(RelayServer& relay)
{
    RelayTestClient c(relay.Port());
    EXPECT_TRUE(c.Send("<PKT><GBN>1</GBN><ID></ID><OVSEQ>1234</OVSEQ></PKT>"));
    std::string answer;
    EXPECT_TRUE(c.WaitFor([&](const std::vector<std::string>& got) {
        for (const auto& p : got)
            if (RelayServer::Kind(p) == 1)
                answer = p;
        return !answer.empty();
    }));
    return answer;
}

TEST(RelayLists, TheMembersChangesComeBackWithTheNextLogin)
{
    const fs::path data = fs::temp_directory_path() / ("relay-lists-" + std::to_string(::getpid()));
    fs::create_directories(data / "1234");
    std::ofstream(data / "1234" / "groups.txt") << "0|5|내관심|005930,\n1|6|둘째|\n";
    RelayOptions options;
    options.dataFolder = data;
    RelayServer relay(options);

    EXPECT_EQ(RelayServer::Tag(Login(relay), "MYS"), "5|0|내관심|005930,\n6|1|둘째|\n");
    {
        RelayTestClient c(relay.Port());
        c.Send("<PKT><GBN>1</GBN><ID></ID><OVSEQ>1234</OVSEQ></PKT>");
        c.Send("<PKT><GBN>3009</GBN><SHCODES>005930,000660,</SHCODES><SEQ>5</SEQ><GRP>내관심</GRP></PKT>");
        c.Send("<PKT><GBN>3010</GBN><SHCODE>000660</SHCODE><DT>20261215100000</DT><VV>181000</VV><SEQ>0</SEQ>"
               "<PRC>181000</PRC></PKT>");
        c.Send("<PKT><GBN>3020</GBN><SHCODE>000660</SHCODE><SRT>0</SRT></PKT>");
        ASSERT_TRUE(c.WaitFor([](const std::vector<std::string>& got) {
            int echoes = 0;
            for (const auto& p : got)
                echoes += RelayServer::Kind(p) == 3009 || RelayServer::Kind(p) == 3010 || RelayServer::Kind(p) == 3020;
            return echoes == 3;
        }));
        for (const auto& p : c.Packets()) {
            if (RelayServer::Kind(p) == 3009) {
                EXPECT_EQ(p, "<PKT><GBN>3009</GBN><SEQ>5</SEQ><SRT>0</SRT><GRP>내관심</GRP>"
                             "<SHCODES>005930,000660,</SHCODES></PKT>");
            } else if (RelayServer::Kind(p) == 3010) {
                EXPECT_EQ(RelayServer::Tag(p, "SEQ"), "1");
            } else if (RelayServer::Kind(p) == 3020) {
                EXPECT_EQ(p, "<PKT><GBN>3020</GBN><SHCODE>000660</SHCODE><SRT>0</SRT></PKT>");
            }
        }
    }
    const std::string second = Login(relay);
    EXPECT_EQ(RelayServer::Tag(second, "MYS"), "5|0|내관심|005930,000660,\n6|1|둘째|\n");
    const std::string alarm = RelayServer::Tag(second, "ALM").value_or("");
    EXPECT_EQ(alarm.substr(0, 9), "1|000660|") << alarm;
    EXPECT_NE(alarm.find("|181000|"), std::string::npos) << alarm;
    EXPECT_EQ(RelayServer::Tag(second, "JONGA").value_or("").substr(0, 9), "000660|0|");

    {
        RelayTestClient c(relay.Port());
        c.Send("<PKT><GBN>1</GBN><ID></ID><OVSEQ>1234</OVSEQ></PKT>");
        c.Send("<PKT><GBN>3010</GBN><DT>20261215100000</DT><SEQ>1</SEQ><PRC>181000</PRC><SHCODE>DEL</SHCODE></PKT>");
        c.Send("<PKT><GBN>3020</GBN><SHCODE>000660</SHCODE><SRT>0</SRT><FLAG>DEL</FLAG></PKT>");
        ASSERT_TRUE(c.WaitFor([](const std::vector<std::string>& got) {
            for (const auto& p : got)
                if (RelayServer::Kind(p) == 3020)
                    return true;
            return false;
        }));
    }
    const std::string third = Login(relay);
    EXPECT_FALSE(RelayServer::Tag(third, "ALM"));
    EXPECT_FALSE(RelayServer::Tag(third, "JONGA"));
    fs::remove_all(data);
}

// Sends the packets on one logged-on session and waits until each has had its echo.
void Change(RelayServer& relay, const std::vector<std::string>& packets)
{
    RelayTestClient c(relay.Port());
    c.Send("<PKT><GBN>1</GBN><ID></ID><OVSEQ>1234</OVSEQ></PKT>");
    for (const auto& p : packets)
        c.Send(p);
    c.Send("<PKT><GBN>900000</GBN></PKT>");  // answered after every echo
    ASSERT_TRUE(c.WaitFor(
        [](const std::vector<std::string>& got) { return !got.empty() && RelayServer::Kind(got.back()) == 900000; }));
}

// The lists live in the keep folder: a relay server started again on it gives the member's groups,
// alarms and close-price stocks back, goes on numbering alarms above the kept ones, and keeps a
// removal too.
TEST(RelayLists, TheMembersListsSurviveARestartInTheKeepFolder)
{
    const fs::path data = fs::temp_directory_path() / ("relay-keep-" + std::to_string(::getpid()));
    fs::create_directories(data / "fixtures" / "1234");
    std::ofstream(data / "fixtures" / "1234" / "groups.txt") << "0|5|내관심|005930,\n";
    RelayOptions options;
    options.dataFolder = data / "fixtures";
    options.keepFolder = data / "kept";
    {
        RelayServer relay(options);
        Change(relay, {"<PKT><GBN>3009</GBN><SHCODES>005930,000660,</SHCODES><SEQ>5</SEQ><GRP>내관심</GRP></PKT>",
                       "<PKT><GBN>3010</GBN><SHCODE>000660</SHCODE><DT>20261215100000</DT><SEQ>0</SEQ>"
                       "<PRC>181000</PRC><PRC1>0</PRC1></PKT>",
                       "<PKT><GBN>3010</GBN><SHCODE>035720</SHCODE><DT>20261215100000</DT><SEQ>0</SEQ>"
                       "<PRC>50000</PRC><PRC1>0</PRC1></PKT>",
                       "<PKT><GBN>3020</GBN><SHCODE>000660</SHCODE><SRT>0</SRT></PKT>",
                       "<PKT><GBN>3020</GBN><SHCODE>005930</SHCODE><SRT>1</SRT></PKT>"});
    }
    std::string alarms;
    {
        RelayServer relay(options);
        const std::string login = Login(relay);
        EXPECT_EQ(RelayServer::Tag(login, "MYS"), "5|0|내관심|005930,000660,\n");
        alarms = RelayServer::Tag(login, "ALM").value_or("");
        EXPECT_EQ(alarms.substr(0, 9), "1|000660|") << alarms;
        EXPECT_NE(alarms.find("\n2|035720|"), std::string::npos) << alarms;
        const std::string closes = RelayServer::Tag(login, "JONGA").value_or("");
        EXPECT_EQ(closes.substr(0, 9), "000660|0|") << closes;
        EXPECT_NE(closes.find("\n005930|1|"), std::string::npos) << closes;
        // A new alarm after the restart gets a number of its own; a removal is kept.
        Change(relay, {"<PKT><GBN>3010</GBN><SHCODE>005930</SHCODE><DT>20261215100000</DT><SEQ>0</SEQ>"
                       "<PRC>70000</PRC><PRC1>0</PRC1></PKT>",
                       "<PKT><GBN>3010</GBN><DT>20261215100000</DT><SEQ>1</SEQ><PRC>181000</PRC>"
                       "<SHCODE>DEL</SHCODE></PKT>",
                       "<PKT><GBN>3020</GBN><SHCODE>000660</SHCODE><SRT>0</SRT><FLAG>DEL</FLAG></PKT>"});
    }
    RelayServer relay(options);
    const std::string login = Login(relay);
    alarms = RelayServer::Tag(login, "ALM").value_or("");
    EXPECT_EQ(alarms.find("000660"), std::string::npos) << alarms;
    EXPECT_NE(alarms.find("3|005930|"), std::string::npos) << alarms;
    EXPECT_EQ(RelayServer::Tag(login, "JONGA").value_or("").substr(0, 9), "005930|1|");
    EXPECT_TRUE(fs::exists(data / "kept" / "1234" / "alarms.txt"));
    EXPECT_FALSE(fs::exists(data / "fixtures" / "1234" / "alarms.txt")) << "the fixtures stay as they are";
    fs::remove_all(data);
}

// Everything one logged-on session gets for `request`, in order, with the server's clock read as
// "now" (YYYYMMDDHHMMSS) and "today" (YYYYMMDD).
std::vector<std::string> AnswersTo(RelayServer& relay, const std::string& request)
{
    RelayTestClient c(relay.Port());
    c.Send("<PKT><GBN>1</GBN><ID></ID><OVSEQ>1234</OVSEQ></PKT>");
    // The trading days close the login's answers; a keep-alive closes the request's.
    EXPECT_TRUE(c.WaitFor(
        [](const std::vector<std::string>& got) { return !got.empty() && RelayServer::Kind(got.back()) == 3012; }));
    const std::size_t before = c.Packets().size();
    c.Send(request);
    c.Send("<PKT><GBN>900000</GBN></PKT>");
    EXPECT_TRUE(c.WaitFor(
        [](const std::vector<std::string>& got) { return !got.empty() && RelayServer::Kind(got.back()) == 900000; }));
    const std::vector<std::string> got = c.Packets();
    std::vector<std::string> out;
    for (std::size_t i = before; i + 1 < got.size(); ++i)
        out.push_back(std::regex_replace(std::regex_replace(got[i], std::regex("<DT>\\d{14}</DT>"), "<DT>now</DT>"),
                                         std::regex("\\|\\d{8}\n"), "|today\n"));
    return out;
}

// The lists the member's fixtures answer: the category lists (3014) by category or by the codes
// the request names, in the order named, each closed by the end packet; the refresh (3024); the
// indexes (3021). While a market plays, the categories and indexes are the market's; requests the
// server does not answer get nothing.
TEST(RelayLists, EachListCommandAnswersFromTheMembersFixtures)
{
    const fs::path data = fs::temp_directory_path() / ("relay-fixture-lists-" + std::to_string(::getpid()));
    fs::create_directories(data / "1234");
    std::ofstream(data / "1234" / "categories.txt") << "0|<PKT><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>\n"
                                                       "0|<PKT><SHCODE>000660</SHCODE></PKT>\r\n"
                                                       "3004|<PKT><SHCODE>035720</SHCODE></PKT>\n"
                                                       "not a category line\n"
                                                       "3004|<PKT><SHCODE>069500</SHCODE></PKT>\n";
    std::ofstream(data / "1234" / "indexes.txt") << "001|001|2,650.12|2\nno bar\n301|301|871.45|5\n";
    const std::string end = "<PKT><GBN>3014</GBN><END>1</END><DT>now</DT></PKT>";
    struct Case {
        const char* what;
        bool marketPlays;
        std::string request;
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        {"category",
         false,
         "<PKT><GBN>3014</GBN><IDX>3004</IDX></PKT>",
         {"<PKT><GBN>3004</GBN><SHCODE>035720</SHCODE></PKT>", "<PKT><GBN>3004</GBN><SHCODE>069500</SHCODE></PKT>",
          end}},
        {"empty category", false, "<PKT><GBN>3014</GBN><IDX>3006</IDX></PKT>", {end}},
        {"watch-list group's codes",
         false,
         "<PKT><GBN>3014</GBN><IDX>3009</IDX><SHCODES>000660,005930,</SHCODES></PKT>",
         {"<PKT><GBN>3009</GBN><SHCODE>000660</SHCODE></PKT>",
          "<PKT><GBN>3009</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>", end}},
        {"alarm list's codes",
         false,
         "<PKT><GBN>3014</GBN><IDX>3010</IDX><SHCODES>005930|035720|</SHCODES></PKT>",
         {"<PKT><GBN>3010</GBN><SHCODE>005930</SHCODE><HNAME>삼성전자</HNAME></PKT>", end}},
        {"close-price list's codes",
         false,
         "<PKT><GBN>3014</GBN><IDX>3020</IDX><SHCODES>000660|</SHCODES></PKT>",
         {"<PKT><GBN>3020</GBN><SHCODE>000660</SHCODE></PKT>", end}},
        {"category while a market plays", true, "<PKT><GBN>3014</GBN><IDX>3004</IDX></PKT>", {}},
        {"refresh",
         false,
         "<PKT><GBN>3024</GBN><SHCODES>005930|000660|</SHCODES></PKT>",
         {"<PKT><GBN>3024</GBN><DATA>005930|today\n000660|today\n</DATA></PKT>"}},
        {"refresh of nothing", false, "<PKT><GBN>3024</GBN><SHCODES></SHCODES></PKT>", {}},
        {"indexes",
         false,
         "<PKT><GBN>3021</GBN><UPCODES>301|999|001|</UPCODES></PKT>",
         {"<PKT><GBN>2002</GBN><RES>JISU</RES><UPCODE>001</UPCODE><DATA>|001|2,650.12|2</DATA></PKT>",
          "<PKT><GBN>2002</GBN><RES>JISU</RES><UPCODE>301</UPCODE><DATA>|301|871.45|5</DATA></PKT>"}},
        {"indexes while a market plays", true, "<PKT><GBN>3021</GBN><UPCODES>001|</UPCODES></PKT>", {}},
        {"groups' echo of another list", false, "<PKT><GBN>3023</GBN><IDX>3010</IDX><DATA>0|1|a|\n</DATA></PKT>", {}},
        {"alarm without a code", false, "<PKT><GBN>3010</GBN><SEQ>0</SEQ><PRC>100</PRC></PKT>", {}},
        {"close price without a code", false, "<PKT><GBN>3020</GBN><SRT>0</SRT></PKT>", {}},
        {"memo", false, "<PKT><GBN>3026</GBN><SHCODE>005930</SHCODE><MEMO>x</MEMO></PKT>", {}},
    };
    for (const Case& c : cases) {
        RelayOptions options;
        options.dataFolder = data;
        RelayServer relay(options);
        if (c.marketPlays)
            relay.SetPacketHook([](int, const std::string&) {});
        EXPECT_EQ(AnswersTo(relay, c.request), c.answers) << c.what;
    }
    fs::remove_all(data);
}

// What one logged-on session gets for `request` (none after a while: empty).
std::string AnswerTo(RelayServer& relay, const std::string& request, int kind)
{
    RelayTestClient c(relay.Port());
    c.Send("<PKT><GBN>1</GBN><ID></ID><OVSEQ>1234</OVSEQ></PKT>");
    c.Send(request);
    // A keep-alive after it: its answer comes after the request's, if there is one.
    c.Send("<PKT><GBN>900000</GBN></PKT>");
    std::string answer;
    EXPECT_TRUE(c.WaitFor([&](const std::vector<std::string>& got) {
        bool alive = false;
        for (const auto& p : got) {
            if (RelayServer::Kind(p) == kind)
                answer = p;
            alive = alive || RelayServer::Kind(p) == 900000;
        }
        return alive;
    }));
    return answer;
}

TEST(RelayLists, NewGroupsAreNumberedAndTheNoticeIsPlainText)
{
    const fs::path data = fs::temp_directory_path() / ("relay-notice-" + std::to_string(::getpid()));
    fs::create_directories(data / "1234");
    RelayOptions options;
    options.dataFolder = data;
    RelayServer relay(options);

    const std::string echo = AnswerTo(
        relay, "<PKT><GBN>3023</GBN><IDX>3009</IDX><DATA>0|5|내관심|005930,\n1|0|새그룹|\n2||또|000660,\n</DATA></PKT>",
        3023);
    EXPECT_EQ(RelayServer::Tag(echo, "DATA"), "0|5|내관심|005930,\n1|6|새그룹|\n2|7|또|000660,\n");
    EXPECT_EQ(RelayServer::Tag(Login(relay), "MYS"), "5|0|내관심|005930,\n6|1|새그룹|\n7|2|또|000660,\n");

    // No notice of the member: no answer.
    EXPECT_EQ(AnswerTo(relay, "<PKT><GBN>4000</GBN></PKT>", 4000), "");
    std::ofstream(data / "1234" / "notice.txt") << "점검 안내 <b>09:00</b>\n";
    EXPECT_EQ(AnswerTo(relay, "<PKT><GBN>4000</GBN></PKT>", 4000),
              "<PKT><GBN>4000</GBN><MSG>점검 안내 ＜b＞09:00＜/b＞\n</MSG></PKT>");
    fs::remove_all(data);
}

// The demo member's notice names the broker's night maintenance as the product keeps it (the
// window in which a lost engine waits before it starts again), not a window of its own.
TEST(RelayLists, TheDemoNoticeNamesTheBrokersMaintenanceWindow)
{
    std::ifstream file(std::filesystem::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay/1234/notice.txt");
    const std::string notice((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(notice.empty());
    char window[32];
    std::snprintf(window, sizeof window, "%02d:00 ~ %02d:00", ov::link::kBrokerMaintenanceFromHour,
                  ov::link::kBrokerMaintenanceUntilHour);
    EXPECT_NE(notice.find(std::string(window) + " 에는 증권사 점검으로 주문이 제한됩니다."), std::string::npos)
        << notice;
}

}  // namespace
