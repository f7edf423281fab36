// The data hub: the login reply into every collection, category records of the current category
// only, quotes and alarm prices, the stock master's name order, list maintenance, and the two files
// ova.cfg and sch.dat. The windows are a recording double; the decoder is the identity.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/testing/Watchdog.h"
#include "platform/text/Codepage.h"
#include "platform/text/TextCompare.h"
#include "platform/text/TextFile.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/hub/GroupCodes.h"

namespace ovui {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecordingWindows : public CDataHub::Windows {
public:
    void LoginRefused() override { Note("refused"); }
    void LoginDone(int first) override { Note("login " + std::to_string(first)); }
    void QuoteChanged(const std::u16string& code) override { Note("quote " + ovp::Utf16ToUtf8(code)); }
    void AlarmReached(std::unique_ptr<ov::Packet> n) override
    {
        Note("alarm " + ovp::Utf16ToUtf8(n->GetTag("SHCODE")) + " " + ovp::Utf16ToUtf8(n->GetTag("PRC")));
    }
    void FavoritesChanged(bool shown) override { Note(std::string("favorites ") + (shown ? "shown" : "other")); }
    void AlarmsChanged(bool shown) override { Note(std::string("alarms ") + (shown ? "shown" : "other")); }
    void CategoryComplete(int end) override { Note("end " + std::to_string(end)); }
    void FavoritesReloaded() override { Note("groups"); }
    void PxrChanged(const std::u16string& code) override { Note("pxr " + ovp::Utf16ToUtf8(code)); }
    void Log(int level, const std::u16string& text) override
    {
        Note("log " + std::to_string(level) + " " + ovp::Utf16ToUtf8(text));
    }
    std::u16string DecodeData(const std::u16string& text) override { return text; }
    void Pause(std::chrono::milliseconds) override {}

    std::vector<std::string> Take()
    {
        std::lock_guard l(lock_);
        return std::exchange(events_, {});
    }

private:
    void Note(std::string e)
    {
        std::lock_guard l(lock_);
        events_.push_back(std::move(e));
    }
    std::mutex lock_;
    std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

class DataHub : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("ui-hub-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    static ov::Packet P(std::u16string_view text) { return ov::Packet(text); }

    fs::path folder;
    RecordingWindows windows;
};

const char16_t kLogin[] = u"<PKT><GBN>1</GBN><RTN>ok</RTN><DT>20261214093000</DT><JIF>|1|21\n|2|41\n</JIF>"
                          u"<MYS>|5|1|그룹1|005930,000660,\n|0|2|새그룹|\n</MYS>"
                          u"<ALM>|11|005930|20261214|70000|20261214|69000\n</ALM>"
                          u"<JONGA>035720|1|20261214\n005930|2|20261214\n</JONGA>"
                          u"<MEMO>005930메모 하나$@$000660두번째$@$</MEMO></PKT>";

TEST_F(DataHub, LoginReplyFillsEveryCollection)
{
    CDataHub hub(folder, windows, 20261214);
    hub.ProcessPacket(P(kLogin));
    EXPECT_EQ(windows.Take(), (Events{"log 4 오르반트레이더 로그인 성공", "login 1"}));
    EXPECT_TRUE(hub.LoggedIn());
    EXPECT_EQ(hub.ServerDate(), 20261214);
    EXPECT_EQ(hub.ServerTime(), 93000);
    EXPECT_EQ(hub.DatePlus2(), 20261216);
    EXPECT_EQ(hub.MarketStatus(), (std::map<int, int>{{1, 21}, {2, 41}}));
    EXPECT_TRUE(hub.CheckMarketStatus());
    ASSERT_EQ(hub.Favorites().size(), 2u);
    EXPECT_EQ(hub.Favorites()[0].GetText(),
              u"<PKT><GBN>3009</GBN><SEQ>5</SEQ><SRT>1</SRT><GRP>그룹1</GRP><SHCODES>005930,000660,</SHCODES></PKT>");
    EXPECT_TRUE(hub.IsFavorite(u"000660"));
    EXPECT_FALSE(hub.IsFavorite(u"035720"));
    EXPECT_TRUE(hub.HasAlarmPrice(u"005930"));
    EXPECT_EQ(hub.GetAlarmCodes(), u"005930|");
    EXPECT_EQ(hub.GetClosePriceCodes(), u"035720|005930|");
    EXPECT_TRUE(hub.IsClosePriceStock(u"035720"));
    EXPECT_EQ(hub.Memos(),
              (std::map<std::u16string, std::u16string>{{u"005930", u"메모 하나"}, {u"000660", u"두번째"}}));
    EXPECT_NE(hub.UserInfo().find(u"<RTN>ok</RTN>"), std::u16string::npos);

    // A second login: not the first any more; a short MYS keeps the groups; the close-price list
    // is replaced, not appended to.
    hub.ProcessPacket(P(u"<PKT><GBN>1</GBN><RTN>OK</RTN><MYS>|1|</MYS><JONGA>000660|1|20261215\n</JONGA></PKT>"));
    EXPECT_EQ(windows.Take(), (Events{"log 4 오르반트레이더 로그인 성공", "login 0"}));
    EXPECT_EQ(hub.Favorites().size(), 3u);  // the short line still appends its group
    EXPECT_EQ(hub.GetClosePriceCodes(), u"000660|");

    hub.ProcessPacket(P(u"<PKT><GBN>1</GBN><RTN>NO</RTN></PKT>"));
    EXPECT_EQ(windows.Take(), Events{"refused"});
}

TEST_F(DataHub, CategoryRecordsQuotesAndAlarms)
{
    CDataHub hub(folder, windows, 20261214);
    hub.ProcessPacket(P(kLogin));
    windows.Take();
    EXPECT_EQ(hub.ResetCategory(ov::category::kAlarms), u"");
    const auto record = [](const char16_t* kind, const char16_t* code) {
        return P(std::u16string(u"<PKT><GBN>") + kind + u"</GBN><SHCODE>" + code +
                 u"</SHCODE><HNAME>x</HNAME><CPKT>|093000|2|500|0.7|70500</CPKT></PKT>");
    };
    hub.ProcessPacket(record(u"3004", u"000660"));  // another category: dropped
    hub.ProcessPacket(record(u"3010", u"005930"));
    hub.ProcessPacket(record(u"3010", u"035720"));
    hub.ProcessPacket(P(u"<PKT><GBN>3010</GBN><SHCODE>111111</SHCODE></PKT>"));  // no CPKT: nothing
    auto records = hub.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].code, u"005930");
    EXPECT_EQ(records[0].order, 0);
    EXPECT_EQ(records[0].prc, 70000);  // the alarm record's prices
    EXPECT_EQ(records[0].prc1, 69000);
    EXPECT_EQ(records[0].memo, u"메모 하나");
    EXPECT_EQ(records[1].order, 1);
    EXPECT_EQ(hub.GetCategoryCodes(), u"005930|035720|");
    hub.ProcessPacket(P(u"<PKT><GBN>3014</GBN><END>1</END><DT>20261214093100</DT></PKT>"));
    EXPECT_EQ(hub.LastTime(), u"20261214093100");

    // A trade at the first alarm price: the record's quote and one notice; the next trade at the
    // same price announces nothing; the second price later does.
    const auto cprc = [](const char16_t* code, const char16_t* price) {
        return P(std::u16string(u"<PKT><GBN>2002</GBN><RES>cprc</RES><STKCD>") + code +
                 u"</STKCD><DATA>093001|5|500|-0.7|" + price + u"</DATA></PKT>");
    };
    hub.ProcessPacket(cprc(u"005930", u"70000"));
    hub.ProcessPacket(cprc(u"005930", u"70000"));
    hub.ProcessPacket(cprc(u"005930", u"69000"));
    hub.ProcessPacket(cprc(u"000660", u"1000"));  // neither a record nor an alarm
    EXPECT_EQ(windows.Take(), (Events{"end 1", "quote 005930", "alarm 005930 70000", "quote 005930", "quote 005930",
                                      "alarm 005930 69000"}));
    EXPECT_EQ(hub.Records()[0].price, 69000);

    // An alarm update of the shown category moves the record's prices; SEQ 0 changes nothing.
    hub.ProcessPacket(P(u"<PKT><GBN>3010</GBN><SEQ>11</SEQ><SHCODE>005930</SHCODE><DT>1</DT><PRC>71000</PRC><DT1>1</"
                        u"DT1><PRC1>0</PRC1></PKT>"));
    hub.ProcessPacket(P(u"<PKT><GBN>3010</GBN><SEQ>0</SEQ><SHCODE>005930</SHCODE><PRC>1</PRC></PKT>"));
    EXPECT_EQ(windows.Take(), Events{"alarms shown"});
    EXPECT_EQ(hub.Records()[0].prc, 71000);

    // Changing category drops the old records and hands back their codes.
    EXPECT_EQ(hub.ResetCategory(ov::category::kSurge), u"005930|035720|");
    EXPECT_TRUE(hub.Records().empty());
}

TEST_F(DataHub, ACategoryChangeKeepsQueuedPacketsOfOtherKinds)
{
    CDataHub hub(folder, windows, 20261214);
    hub.Push(std::make_unique<ov::Packet>(kLogin));
    hub.Push(std::make_unique<ov::Packet>(u"<PKT><GBN>3007</GBN><SHCODE>005930</SHCODE><CPKT>|1</CPKT></PKT>"));
    hub.ResetCategory(ov::category::kSurge);  // while both wait
    hub.StartThread();
    for (int i = 0; i < 500 && !hub.LoggedIn(); ++i)
        std::this_thread::sleep_for(10ms);
    hub.StopThread();
    EXPECT_TRUE(hub.LoggedIn());         // the login reply was handled
    EXPECT_TRUE(hub.Records().empty());  // the old category's record was not
}

// The stop may come at any point of the thread's way into its wait: it always ends.
TEST_F(DataHub, AStopRightAfterTheStartAlwaysEndsTheThread)
{
    CDataHub hub(folder, windows, 20261214);
    // Each round within the limit: the rounds as a whole take a loaded machine many times longer.
    ovp::test::Watchdog watch(60s, "a stop of the hub's thread");
    for (int i = 0; i < 1000; ++i) {
        hub.StartThread();
        if (i % 2)
            std::this_thread::yield();
        hub.StopThread();
        watch.Beat();
    }
}

TEST_F(DataHub, AlarmRequestTable)
{
    CDataHub hub(folder, windows, 20261214);
    hub.ProcessPacket(P(u"<PKT><GBN>1</GBN><RTN>OK</"
                        u"RTN><ALM>|3|000001|d|10000|d|9000\n|4|000002|d|10000|d|0\n|5|000003|d|0|d|0\n</ALM></PKT>"));
    struct Case {
        const char16_t* code;
        int vv;
        const char16_t* tags;  // SEQ, PRC, PRC1 as they end
    };
    const Case cases[] = {
        {u"000001", 9500, u"<SEQ>3</SEQ><PRC>10000</PRC><PRC1>9500</PRC1>"},
        {u"000001", 10500, u"<SEQ>3</SEQ><PRC1>9000</PRC1><PRC>10500</PRC>"},
        {u"000002", 9500, u"<SEQ>4</SEQ><PRC>10000</PRC><PRC1>9500</PRC1>"},
        {u"000003", 9500, u"<SEQ>5</SEQ><PRC>9500</PRC>"},
        {u"000009", 9500, u"<SEQ>0</SEQ><PRC>9500</PRC>"},
    };
    for (const auto& c : cases) {
        ov::Packet req(ov::kind::kAlarmPrice);
        req.AddTag("SHCODE", c.code);
        req.AddTagInt64("VV", c.vv);
        hub.FillAlarmRequest(req);
        const auto text = req.GetText();
        EXPECT_NE(text.find(c.tags), std::u16string::npos) << ovp::Utf16ToUtf8(text);
    }
    EXPECT_TRUE(hub.HasAlarmPrice(u"000009"));  // an empty record waits for the server's update
}

TEST_F(DataHub, StockMasterNameOrderAndReplacement)
{
    CDataHub hub(folder, windows, 20261214);
    const auto master = [](std::u16string lines) {
        return P(u"<PKT><GBN>3002</GBN><DATA>" + lines + u"</DATA></PKT>");
    };
    // Before the first login the stocks are only appended (the server sends them in order).
    hub.ProcessPacket(master(
        u"<PKT><SHCODE>000001</SHCODE><HNAME>a</HNAME></PKT>\n<PKT><SHCODE>000003</SHCODE><HNAME>b</HNAME></PKT>\n"));
    hub.ProcessPacket(P(u"<PKT><GBN>1</GBN><RTN>OK</RTN></PKT>"));
    hub.ProcessPacket(master(
        u"<PKT><SHCODE>000004</SHCODE><HNAME>B</HNAME></PKT>\n<PKT><SHCODE>000002</SHCODE><HNAME>A</HNAME></PKT>\n"
        u"<PKT><SHCODE>000005</SHCODE><HNAME>0</HNAME></PKT>\n"));
    // A code sent again takes the new text in its old place.
    hub.ProcessPacket(master(u"<PKT><SHCODE>000003</SHCODE><HNAME>b2</HNAME></PKT>\n"));
    std::vector<std::u16string> order;
    for (const auto& s : hub.StocksByName())
        order.push_back(s->GetTag("SHCODE"));
    // Without regard to case, an equal name after the ones there.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"000005", u"000001", u"000002", u"000003", u"000004"}));
    EXPECT_EQ(hub.FindStock(u"000003")->GetTag("HNAME"), u"b2");
    EXPECT_EQ(hub.FindStock(u"999999"), nullptr);

    // The order book's entry takes the place of the one it was made from; one made from an entry
    // a newer master replaced changes nothing.
    const auto held = hub.FindStock(u"000003");
    auto entry = std::make_shared<ov::Packet>(*held);
    entry->SetTagInt64("KPRC", 100);
    EXPECT_TRUE(hub.ReplaceStock(u"000003", held, entry));
    EXPECT_EQ(hub.FindStock(u"000003"), entry);
    EXPECT_EQ(hub.StocksByName()[3], entry);
    EXPECT_FALSE(hub.ReplaceStock(u"000003", held, std::make_shared<ov::Packet>(*held)));
    EXPECT_EQ(hub.FindStock(u"000003"), entry);
    EXPECT_FALSE(hub.ReplaceStock(u"999999", nullptr, entry));
}

// Masters after the login merge into the name order the earlier ones left: names compared without
// regard to ASCII case, Latin before Hangul, an equal name after the ones there; a stock sent twice
// in one master keeps its first place with the later text; a stock sent again later keeps its place.
TEST_F(DataHub, MastersMergeIntoTheNameOrderTheEarlierOnesLeft)
{
    CDataHub hub(folder, windows, 20261214);
    const auto master = [](std::initializer_list<std::pair<const char16_t*, const char16_t*>> stocks) {
        std::u16string lines;
        for (const auto& [code, name] : stocks)
            lines += u"<PKT><SHCODE>" + std::u16string(code) + u"</SHCODE><HNAME>" + name + u"</HNAME></PKT>\r\n";
        return P(u"<PKT><GBN>3002</GBN><DATA>" + lines + u"</DATA></PKT>");
    };
    hub.ProcessPacket(P(u"<PKT><GBN>1</GBN><RTN>OK</RTN></PKT>"));
    hub.ProcessPacket(master({{u"000010", u"삼성전자"}, {u"000020", u"KODEX 200"}, {u"000030", u"카카오"}}));
    hub.ProcessPacket(master({{u"000040", u"kodex 200"},
                              {u"000050", u"삼성SDI"},
                              {u"000060", u"Kodex 100"},
                              {u"000050", u"삼성물산"},
                              {u"000070", u"LG"}}));
    hub.ProcessPacket(master({{u"000010", u"삼성전자우"}, {u"000080", u"셀트리온"}, {u"000090", u"kodex 150"}}));
    std::vector<std::u16string> order, names;
    for (const auto& s : hub.StocksByName()) {
        order.push_back(s->GetTag("SHCODE"));
        names.push_back(s->GetTag("HNAME"));
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"000060", u"000090", u"000020", u"000040", u"000070", u"000050",
                                                  u"000010", u"000080", u"000030"}));
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Kodex 100", u"kodex 150", u"KODEX 200", u"kodex 200", u"LG",
                                                  u"삼성물산", u"삼성전자우", u"셀트리온", u"카카오"}));
    EXPECT_EQ(hub.FindStock(u"000050")->GetTag("HNAME"), u"삼성물산");
    EXPECT_EQ(hub.StocksByName().size(), 9u);
}

TEST_F(DataHub, ALargeMasterKeepsReadersWaitingOnlyBriefly)
{
    // 20,000 new stocks while a reader on another thread keeps reading the hub, as the GUI thread
    // does: it never waits for the whole master, and the order is by name without regard to case.
    CDataHub hub(folder, windows, 20261214);
    hub.ProcessPacket(P(u"<PKT><GBN>1</GBN><RTN>OK</RTN></PKT>"));
    constexpr int kStocks = 20000;
    std::u16string lines;
    std::uint32_t seed = 12345;
    const char16_t* words[] = {u"삼성", u"Kodex", u"KODEX", u"tiger", u"현대", u"에스케이", u"LG", u"카카오"};
    for (int n = 0; n < kStocks; ++n) {
        seed = seed * 1103515245 + 12345;
        char code[8];
        std::snprintf(code, sizeof code, "%06d", n);
        lines += u"<PKT><SHCODE>" + ovp::Utf8ToUtf16(code) + u"</SHCODE><HNAME>" + words[(seed >> 16) % 8] +
                 ovp::Utf8ToUtf16(std::to_string(seed % 100000)) + u"</HNAME></PKT>\n";
    }
    const ov::Packet master(u"<PKT><GBN>3002</GBN><DATA>" + lines + u"</DATA></PKT>");
    std::atomic<bool> done{false};
    std::chrono::steady_clock::duration whole{};
    std::thread dispatch([&] {
        const auto start = std::chrono::steady_clock::now();
        hub.ProcessPacket(master);
        whole = std::chrono::steady_clock::now() - start;
        done = true;
    });
    std::chrono::steady_clock::duration longest{};
    long reads = 0;
    while (!done) {
        const auto t0 = std::chrono::steady_clock::now();
        (void)hub.FindStock(u"000001");
        (void)hub.Category();
        longest = std::max(longest, std::chrono::steady_clock::now() - t0);
        ++reads;
    }
    dispatch.join();
    // Relative to the whole master's time, so a loaded machine's preemptions, which stretch both,
    // do not fail it: a reader held for the whole master would wait about as long as it took.
    EXPECT_LT(longest, whole / 2) << reads << " reads; the master took "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(whole).count() << " ms";
    const auto byName = hub.StocksByName();
    ASSERT_EQ(byName.size(), std::size_t(kStocks));
    EXPECT_TRUE(std::is_sorted(byName.begin(), byName.end(), [](const auto& a, const auto& b) {
        return ovp::CompareNoCase(ovp::Utf16ToUtf8(a->GetTag("HNAME")), ovp::Utf16ToUtf8(b->GetTag("HNAME"))) < 0;
    }));
    EXPECT_EQ(hub.FindStock(u"019999")->GetTag("SHCODE"), u"019999");
}

TEST_F(DataHub, CodesFromTheRelayFillItsMapsOnlyUpToACap)
{
    // A relay that sends ever new index codes, market numbers and stocks of the category on
    // screen: the maps stop growing at their caps, and the entries already held still update.
    CDataHub hub(folder, windows, 20261214);
    hub.ProcessPacket(P(u"<PKT><GBN>1</GBN><RTN>OK</RTN></PKT>"));
    const auto index = [](int n, int price) {
        char code[16];
        std::snprintf(code, sizeof code, "%03d", n);
        return ov::Packet(u"<PKT><GBN>2002</GBN><RES>JISU</RES><UPCODE>" + ovp::Utf8ToUtf16(code) + u"</UPCODE><P>" +
                          ovp::Utf8ToUtf16(std::to_string(price)) + u"</P></PKT>");
    };
    const auto market = [](int n, int status) {
        return ov::Packet(u"<PKT><GBN>2002</GBN><RES>JIF</RES><DATA>" + ovp::Utf8ToUtf16(std::to_string(n)) + u"|" +
                          ovp::Utf8ToUtf16(std::to_string(status)) + u"</DATA></PKT>");
    };
    hub.ProcessPacket(index(1, 1));
    hub.ProcessPacket(market(1, 21));
    struct Case {
        const char* what;
        int sent;
        std::function<void(int)> send;
        std::function<std::size_t()> held;
        std::size_t cap;
    } cases[] = {
        {"indexes", 3000, [&](int n) { hub.ProcessPacket(index(1000 + n, n)); },
         [&] {
             std::size_t k = 0;
             for (int n = 0; n < 3000; ++n)
                 k += hub.IndexText(index(1000 + n, 0).GetTag("UPCODE")).empty() ? 0 : 1;
             return k + 1;
         },
         CDataHub::kMaxIndexes},
        {"markets", 3000, [&](int n) { hub.ProcessPacket(market(100 + n, 21)); },
         [&] { return hub.MarketStatus().size(); }, CDataHub::kMaxMarkets},
        {"records", CDataHub::kMaxRecords + 500,
         [&](int n) {
             char code[8];
             std::snprintf(code, sizeof code, "%06d", n);
             hub.ProcessPacket(
                 P(u"<PKT><GBN>3007</GBN><CPKT>1</CPKT><SHCODE>" + ovp::Utf8ToUtf16(code) + u"</SHCODE></PKT>"));
         },
         [&] { return hub.Records().size(); }, CDataHub::kMaxRecords},
    };
    for (const Case& c : cases) {
        for (int n = 0; n < c.sent; ++n)
            c.send(n);
        EXPECT_EQ(c.held(), c.cap) << c.what;
    }
    // What was held before the flood still takes its updates.
    hub.ProcessPacket(index(1, 777));
    EXPECT_NE(hub.IndexText(u"001").find(u"<P>777</P>"), std::u16string::npos);
    hub.ProcessPacket(market(1, 41));
    EXPECT_EQ(hub.MarketStatus().at(1), 41);
}

// A change of the selected group's codes numbers the next record to arrive first again; a change
// the command declined (the code already listed) keeps the count.
TEST_F(DataHub, AWatchListChangeNumbersTheNextArrivalFromTheFirst)
{
    CDataHub hub(folder, windows, 20261214);
    hub.ProcessPacket(P(kLogin));
    hub.ResetCategory(ov::category::kFavorites);
    const auto record = [&](const char16_t* code) {
        hub.ProcessPacket(P(std::u16string(u"<PKT><GBN>3009</GBN><SHCODE>") + code +
                            u"</SHCODE><HNAME>x</HNAME><CPKT>|093000|2|500|0.7|70500</CPKT></PKT>"));
        for (const auto& r : hub.Records())
            if (r.code == code)
                return r.order;
        return -1;
    };
    const ov::Packet group = hub.Favorites().front();
    EXPECT_EQ(record(u"005930"), 0);
    EXPECT_EQ(record(u"000660"), 1);
    EXPECT_FALSE(hub.ChangeGroupCodes(group, [](std::u16string&) { return false; }));
    EXPECT_EQ(record(u"035720"), 2);
    ASSERT_TRUE(hub.ChangeGroupCodes(group, [](std::u16string& codes) {
        codes += u"051910,";
        return true;
    }));
    EXPECT_EQ(record(u"051910"), 0);
    EXPECT_EQ(record(u"005930"), 1);
}

// The watch-list command's look-up and removal take whole codes only: a code inside a longer one
// or spread over two is not the code; a last code without its ',' counts.
TEST(GroupCodes, WholeCodesOnly)
{
    struct Case {
        std::u16string_view codes, code;
        bool has;
        std::u16string_view without;
    };
    const Case cases[] = {
        {u"005930,000660,", u"005930", true, u"000660,"},
        {u"005930,000660,", u"000660", true, u"005930,"},
        {u"005930,000660", u"000660", true, u"005930,"},
        {u"1005930,0059301,", u"005930", false, u"1005930,0059301,"},
        {u"00593,0,", u"005930", false, u"00593,0,"},
        {u"005930,005930,035720,", u"005930", true, u"035720,"},
        {u"", u"005930", false, u""},
        {u"A,,B", u"", true, u"A,B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupHasCode(c.codes, c.code), c.has) << ovp::Utf16ToUtf8(c.codes);
        EXPECT_EQ(GroupWithoutCode(c.codes, c.code), c.without) << ovp::Utf16ToUtf8(c.codes);
    }
}

TEST_F(DataHub, GroupUpdatesHitTheGroupTheyName)
{
    CDataHub hub(folder, windows, 20261214);
    hub.ProcessPacket(P(u"<PKT><GBN>1</GBN><RTN>OK</RTN><MYS>|0|1|A|\n|7|2|B|\n|8|3|C|\n|0|4|D|\n</MYS></PKT>"));
    windows.Take();
    hub.ProcessPacket(P(u"<PKT><GBN>3009</GBN><SEQ>7</SEQ><GRP>B</GRP><SHCODES>005930,</SHCODES></PKT>"));
    auto g = hub.Favorites();
    EXPECT_EQ(g[0].GetTag("SHCODES"), u"");
    EXPECT_EQ(g[1].GetTag("SHCODES"), u"005930,");
    EXPECT_EQ(g[2].GetTag("SHCODES"), u"");
    // The server's number for a new group: the first group not yet numbered takes it, only that one.
    hub.ProcessPacket(P(u"<PKT><GBN>3009</GBN><SEQ>9</SEQ><GRP>A</GRP><SHCODES>000660,</SHCODES></PKT>"));
    g = hub.Favorites();
    EXPECT_EQ(g[0].GetTag("SEQ"), u"9");
    EXPECT_EQ(g[3].GetTag("SHCODES"), u"");
    EXPECT_EQ(windows.Take(), (Events{"favorites other", "favorites other"}));

    hub.ProcessPacket(P(u"<PKT><GBN>3023</GBN><IDX>3009</IDX><DATA>|1|21|X|005930,\n</DATA></PKT>"));
    ASSERT_EQ(hub.Favorites().size(), 1u);
    EXPECT_EQ(hub.Favorites()[0].GetText(),
              u"<PKT><GBN>3009</GBN><SRT>1</SRT><SEQ>21</SEQ><GRP>X</GRP><SHCODES>005930,</SHCODES></PKT>");
    EXPECT_EQ(windows.Take(), Events{"groups"});
}

TEST_F(DataHub, MarketStatusDatesAndServerTime)
{
    CDataHub hub(folder, windows, 20261214);
    EXPECT_FALSE(hub.CheckMarketStatus());
    for (const auto& [status, open] : std::vector<std::pair<int, bool>>{
             {21, true}, {42, true}, {43, true}, {44, true}, {61, true}, {41, false}, {45, false}, {60, false}}) {
        hub.ProcessPacket(P(u"<PKT><GBN>2002</GBN><RES>JIF</RES><DATA>1|" + ovp::Utf8ToUtf16(std::to_string(status)) +
                            u"</DATA></PKT>"));
        EXPECT_EQ(hub.CheckMarketStatus(), open) << status;
    }
    hub.ProcessPacket(P(u"<PKT><GBN>3012</GBN><DATA>\n20261211xx\n20261210\n</DATA></PKT>"));
    EXPECT_EQ(hub.Dates(), (std::vector<std::u16string>{u"20261211", u"20261210"}));
    EXPECT_EQ(hub.TradingDate(), 20261211);
    hub.ProcessPacket(P(u"<PKT><GBN>3012</GBN><DATA></DATA></PKT>"));
    EXPECT_TRUE(hub.Dates().empty());
    EXPECT_EQ(hub.TradingDate(), 20261211);

    hub.ProcessPacket(
        P(u"<PKT><GBN>999</GBN><EVT>MINUTE</EVT><DT>20261230235900</DT><SVRTIME>20261230235900</SVRTIME></PKT>"));
    EXPECT_EQ(hub.DatePlus2(), 20270101);
    EXPECT_EQ(hub.ServerHour(), 23);
    hub.SetServerTime(u"2026123023590");  // 13 characters: ignored
    EXPECT_EQ(hub.ServerDate(), 20261230);
    hub.ProcessPacket(P(u"<PKT><GBN>999</GBN><EVT>minute</EVT><DT>x</DT></PKT>"));
    EXPECT_EQ(hub.LastTime(), u"20261230235900");
}

TEST_F(DataHub, FilesAndRecentStocks)
{
    // sch.dat as the Windows program wrote it: UTF-16LE with a BOM, CR LF, a '%' and a stray line.
    std::u16string text = u"<PKT><GBN>0</GBN><SHCODE>000001</SHCODE><HNAME>5%우</HNAME></PKT>\r\nnot a packet\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    std::ofstream(folder / "sch.dat", std::ios::binary) << bytes;
    std::ofstream(folder / "ova.cfg", std::ios::binary) << "<PKT><GBN>7</GBN><A>1%</A></PKT>\n";
    {
        CDataHub hub(folder, windows, 20261214);
        ASSERT_EQ(hub.Recent().size(), 1u);
        EXPECT_EQ(hub.Recent()[0]->GetTag("HNAME"), u"5％우");
        ASSERT_EQ(hub.OvaList().size(), 1u);
        EXPECT_EQ(hub.OvaList()[0].GetTag("A"), u"1％");
        for (int i = 2; i <= 31; ++i) {
            ov::Packet s(ov::kind::kStockMaster);
            char code[8];
            std::snprintf(code, sizeof code, "%06d", i);
            s.AddTag("SHCODE", ovp::Utf8ToUtf16(code));
            s.AddTag("HNAME", u"종목");
            s.AddTag("EXTRA", u"not kept");
            hub.AddRecentStock(s);
        }
        // 31 distinct codes: the oldest went.
        auto recent = hub.Recent();
        ASSERT_EQ(recent.size(), 30u);
        EXPECT_EQ(recent.front()->GetTag("SHCODE"), u"000002");
        EXPECT_EQ(recent.back()->GetText(), u"<PKT><GBN>0</GBN><SHCODE>000031</SHCODE><HNAME>종목</HNAME><MARKET></"
                                            u"MARKET><ETFGUBUN></ETFGUBUN><ET_SJKRATE></ET_SJKRATE></PKT>");
        // A code already there moves to the end unchanged.
        ov::Packet again(ov::kind::kPlain);
        again.AddTag("SHCODE", u"000005");
        again.AddTag("HNAME", u"바뀐이름");
        hub.AddRecentStock(again);
        EXPECT_EQ(hub.Recent().back()->GetTag("HNAME"), u"종목");
        EXPECT_EQ(hub.Recent().size(), 30u);
    }
    // Written back at the end: UTF-16LE with a BOM and CR LF, oldest first.
    std::ifstream in(folder / "sch.dat", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string written = s.str();
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(written.find(std::string("\r\0\n\0", 4)), std::string::npos);
    CDataHub reread(folder, windows, 20261214);
    EXPECT_EQ(reread.Recent().size(), 30u);
    EXPECT_EQ(reread.Recent().back()->GetTag("SHCODE"), u"000005");
    EXPECT_EQ(reread.OvaList()[0].GetTag("A"), u"1％");
}

TEST_F(DataHub, AnUnreadableFileIsKeptAsideAndNeverWrittenOver)
{
    // A file that is there but cannot be read (too large, a folder, a fifo) is not a missing one:
    // what it holds must survive the save at exit, and the user hears of it once.
    const auto huge = [](const fs::path& f) {
        std::ofstream(f) << "x";
        fs::resize_file(f, ovp::TextFile::kMaxBytes + 1);  // sparse: no disk used
    };
    const auto folderOf = [](const fs::path& f) { fs::create_directory(f); };
    const auto fifo = [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        fs::file_type kept;
    } cases[] = {
        {"sch.dat", huge, fs::file_type::regular},
        {"ova.cfg", huge, fs::file_type::regular},
        {"sch.dat", folderOf, fs::file_type::directory},
        {"ova.cfg", fifo, fs::file_type::fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make(folder / c.name);
        std::vector<std::u16string> notices;
        {
            CDataHub hub(folder, windows, 20261214);
            notices = hub.TakeFileNotices();
            EXPECT_TRUE(hub.TakeFileNotices().empty());  // told once
            ov::Packet s(ov::kind::kStockMaster);
            s.AddTag("SHCODE", u"005930");
            hub.AddRecentStock(s);
        }
        std::vector<fs::path> kept;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().starts_with(std::string(c.name) + ".unreadable-"))
                kept.push_back(e.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(fs::symlink_status(kept[0]).type(), c.kept);
        if (c.kept == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(kept[0]), ovp::TextFile::kMaxBytes + 1);
        }
        // The new file was written in its place.
        EXPECT_EQ(fs::symlink_status(folder / c.name).type(), fs::file_type::regular);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(ovp::Utf8ToUtf16(kept[0].filename().string())), std::u16string::npos);
    }
}

TEST_F(DataHub, ADamagedFileKeepsWhatCanBeReadAndGoesAsideWhole)
{
    // Lines that are not whole packets (cut by a crash, junk) are not read; the packets that are
    // whole stay, the file as it was is kept aside and the user is told once; the save at exit
    // writes what was read.
    const std::string good = "<PKT><GBN>0</GBN><SHCODE>000001</SHCODE><HNAME>A</HNAME></PKT>\n";
    const std::string cut = "<PKT><GBN>0</GBN><SHCODE>000002</SHCODE><HNA\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t read;
    } cases[] = {
        {"sch.dat", good + cut, 1},
        {"sch.dat", cut, 0},
        {"sch.dat", good + "no packet here\n" + good, 2},
        {"ova.cfg", "\x01\x02\xFFgarbage</PKT>\n" + good, 1},
        {"ova.cfg", "junk", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.bytes);
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / c.name, std::ios::binary) << c.bytes;
        const bool recent = std::string(c.name) == "sch.dat";
        std::vector<std::u16string> notices;
        {
            CDataHub hub(folder, windows, 20261214);
            EXPECT_EQ(recent ? hub.Recent().size() : hub.OvaList().size(), c.read);
            notices = hub.TakeFileNotices();
            EXPECT_TRUE(hub.TakeFileNotices().empty());
            // Written at once, not only at exit: a crash meanwhile loses nothing that was read.
            EXPECT_TRUE(fs::is_regular_file(folder / c.name));
        }
        std::vector<fs::path> kept;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().starts_with(std::string(c.name) + ".unreadable-"))
                kept.push_back(e.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadBytes(kept[0]), c.bytes);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(ovp::Utf8ToUtf16(kept[0].filename().string())), std::u16string::npos);
        // What was read was written back, and reads again without a word.
        CDataHub again(folder, windows, 20261214);
        EXPECT_EQ(recent ? again.Recent().size() : again.OvaList().size(), c.read);
        EXPECT_TRUE(again.TakeFileNotices().empty());
    }
}

TEST_F(DataHub, AFailedSaveIsToldAndTheOldFileStays)
{
    std::ofstream(folder / "sch.dat") << "<PKT><GBN>0</GBN><SHCODE>000001</SHCODE></PKT>\n";
    std::ofstream(folder / "ova.cfg") << "<PKT><GBN>7</GBN></PKT>\n";
    CDataHub hub(folder, windows, 20261214);
    ASSERT_TRUE(hub.TakeFileNotices().empty());
    // Neither file can be replaced now: a folder with a file in it stands at each name.
    for (const char* name : {"sch.dat", "ova.cfg"}) {
        fs::rename(folder / name, folder / (std::string(name) + ".old"));
        fs::create_directories(folder / name / "in-the-way");
    }
    hub.SaveFiles();
    const auto notices = hub.TakeFileNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], u"종목 목록 파일(ova.cfg)을 저장할 수 없습니다.");
    EXPECT_EQ(notices[1], u"최근 종목 파일(sch.dat)을 저장할 수 없습니다.");
    EXPECT_TRUE(fs::is_directory(folder / "sch.dat" / "in-the-way"));
}

}  // namespace
}  // namespace ovui
