// Service requests, the trading-terminal link, chart results, the multi-login limit and the usage
// report, end to end: the manager against ovsim's broker pair over loopback.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include "BrokerE2eSupport.h"
#include "brokerapi/base/ApiErrors.h"
#include "brokerapi/login/CNoticeDlg.h"
#include "brokerapi/login/LibraryVersion.h"
#include "brokerapi/report/UsageReport.h"
#include "brokerapi/service/CServiceRequests.h"
#include "common/link/WindowNames.h"
#include "platform/clock/Clock.h"
#include "platform/files/IniFile.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/testing/FakeSystemInfo.h"
#include "platform/testing/ScriptedDialogService.h"
#include "platform/text/Codepage.h"

using namespace vexa;
using namespace vexa::test;
using namespace std::chrono_literals;

namespace {

// Drives the manager's service requests directly and judges them by what arrives at both ends: the
// TR requests the simulator recorded and the messages that reached the caller windows. A scripted
// dialog service answers for the user and keeps what was asked. These records grow through a test,
// so a check either clears caller.got first or counts from the start of the test. Requests cross a
// socket, so tests wait with WaitForTrs or PumpUntil before reading a result. The usage report
// keeps its sent state outside the fixture, so the tests about it reset that state themselves.
class BrokerServices : public BrokerRequests {
protected:
    void SetUp() override
    {
        // Installed before the base SetUp, so that a dialog asked for while the manager is being
        // set up already goes to the script.
        ovp::SetDialogServiceForTesting(&dialogs_);
        BrokerRequests::SetUp();
        // Taken after the base SetUp because manager_ must exist by then; the pointer is borrowed
        // from the manager and is not to be used once the manager is gone.
        services_ = &manager_->services();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base is torn down while the scripted dialogs are still
        // installed, and only then is the pointer to the dialogs_ member withdrawn, before that
        // member is destroyed.
        BrokerRequests::TearDown();
        ovp::SetDialogServiceForTesting(nullptr);
    }
    // The TR requests ovsim received, parsed.
    std::vector<SimTrRequest> Trs(const std::string& code)
    {
        // Parses the whole recording again on each call, so the result is cumulative and in
        // recorded order: index 10 is the eleventh request with this code since the simulator
        // began recording.
        std::vector<SimTrRequest> out;
        for (auto& m : RequestsAt(sim_)) {
            SimTrRequest r = SimTrRequest::Parse(m.payload);
            if (r.code == code)
                out.push_back(r);
        }
        return out;
    }
    bool WaitForTrs(const std::string& code, std::size_t n)
    {
        // n is a total for the whole test, not a number of new requests, and more than n also
        // passes. Tests that need an exact count assert it afterwards.
        return sim_.WaitFor([&](auto&) { return Trs(code).size() >= n; }, 3s);
    }
    // The system-error codes the caller was told, in order.
    std::vector<std::string> LocalErrors()
    {
        // The errors arrive as window messages, so the queue is pumped before the received
        // messages are read. Errors stay in the list until the test clears caller.got.
        PumpAll();
        std::vector<std::string> out;
        for (auto& m : Of(1027, HNX_REPLY_SYSERROR))
            out.push_back(reinterpret_cast<const TrMessageBlock*>(m.l)->code);
        return out;
    }
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out. Binary mode keeps control bytes unchanged.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }

    ovp::ScriptedDialogService dialogs_;
    CServiceRequests* services_ = nullptr;
};

// The usage report is asserted with a login time, login tick and public address of its own, which
// only a preset session gives.
class PresetServices : public BrokerServices {
protected:
    // The test then puts its own LoginSession in place, so the login time and tick are known
    // values instead of those of a real login.
    bool LogsIn() const override { return false; }
};

TEST(ConditionKeys, UserIdPaddedAndThreeCharactersFromTheTick)
{
    const struct {
        const char* user;
        std::uint64_t tick;
        const char* key;
    } cases[] = {
        // 0x12345678 / 100 = 0x2E9A76: '2'+'E'-'0', '9'+'A'-'0', '7'+'6'-'0'.
        {"demo0001", 0x12345678, "demo0001GJ="},
        // A short hex text is padded with '0' to six characters; a short ID with '?'.
        {"abcde", 0x1234, "abcde???370"},
        // A ';' becomes '*'.
        {"demo0001", 0x560000, "demo0001*00"},
    };
    // The rows fit a tick of at most six hex digits being used undivided: 0x1234 gives the text
    // 1234, padded at the end to 123400, and the pairs 1+2, 3+4 and 0+0 give 370. In 0x560000 the
    // first pair, 5+6, lands on ';', which is replaced. Only the eight-digit tick is divided by
    // 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(CServiceRequests::ConditionKey(c.user, c.tick), c.key);
    }
}

TEST_F(BrokerServices, ConditionSearchesSendTheFileAndTheEleventhStandingSearchIsRefused)
{
    LoadTrInfo();
    // The explicit length keeps the zero byte after ADF and takes in the literal's closing zero: 4
    // + 9 + 2 + 1 = 16 bytes. Code that handled the file as a C string would send three bytes and
    // fail the body check.
    const std::string adf = std::string("ADF\0condition\x01\x02", 16);
    const auto file = WriteFile("조건.ADF", adf);

    // Without a path the user picks the file.
    dialogs_.answerOpenFile(QString::fromStdString(file.string()));
    const int id = services_->RequestService(caller.handle(), "t1833", nullptr);
    ASSERT_GE(id, 0);
    const auto asked = dialogs_.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "API Data Files (*.ADF)|*.ADF||");
    EXPECT_EQ(asked[0].proposedName, "ConditionToApi.ADF");
    ASSERT_TRUE(WaitForTrs("t1833", 1));
    EXPECT_EQ(Trs("t1833")[0].body, adf);
    // A cancelled choice fails quietly; a file that cannot be read is told.
    EXPECT_EQ(services_->RequestService(caller.handle(), "t1833", nullptr), -26);
    EXPECT_TRUE(LocalErrors().empty());
    EXPECT_EQ(services_->RequestService(caller.handle(), "t1833", (dir_ / "none.ADF").c_str()), -26);
    EXPECT_EQ(LocalErrors(), std::vector<std::string>{"  -26"});
    caller.got.clear();

    // Ten standing searches, each under its own slot and a key made of the user ID.
    const std::string path = ovp::Utf8ToCp949(file.string());
    for (int i = 0; i < 10; ++i)
        EXPECT_GE(services_->RequestService(caller.handle(), "t1834", path.c_str()), 0);
    // All ten slots are taken, so this request is refused before anything is sent; the exact count
    // of ten below would otherwise fail.
    EXPECT_EQ(services_->RequestService(caller.handle(), "t1834", path.c_str()), -27);
    EXPECT_EQ(LocalErrors(), std::vector<std::string>{"  -27"});
    ASSERT_TRUE(WaitForTrs("t1834", 10));
    const auto registered = Trs("t1834");
    ASSERT_EQ(registered.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        const std::string& key = services_->conditionKeys()[i];
        ASSERT_EQ(key.size(), 11u);
        EXPECT_EQ(key.substr(0, 8), "demo0001");
        // The layout is one command letter, the 11-byte key and 60 blanks, so the file's bytes
        // start at offset 1 + 11 + 60 = 72.
        EXPECT_EQ(registered[i].body, "E" + key + std::string(60, ' ') + adf);
    }

    // Removing: an unknown key still sends its 'D' head; a stored key (any case) frees one slot
    // (registrations in the same tick interval share a key, and each is stored).
    auto stored = [&] {
        // An empty string marks a free slot, so the number of non-empty keys is the number of
        // standing searches.
        int n = 0;
        for (const auto& k : services_->conditionKeys())
            n += !k.empty();
        return n;
    };
    EXPECT_GE(services_->RemoveService(caller.handle(), "t1834", "unknown0KEY"), 0);
    EXPECT_EQ(stored(), 10);
    // A copy, so that raising the case does not touch the stored key. The removal must match it
    // without regard to case, yet send the key as the caller wrote it, as the body check at index
    // 11 shows.
    std::string upper = services_->conditionKeys()[3];
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_GE(services_->RemoveService(caller.handle(), "t1834", upper.c_str()), 0);
    EXPECT_EQ(stored(), 9);
    // Ten registrations and two removals share the code t1834, so the removals are entries 10 and
    // 11.
    ASSERT_TRUE(WaitForTrs("t1834", 12));
    EXPECT_EQ(Trs("t1834")[10].body, "Dunknown0KEY" + std::string(60, ' '));
    EXPECT_EQ(Trs("t1834")[11].body, "D" + upper + std::string(60, ' '));
    // The freed slot takes a new search, which brings the stored keys back to ten and the t1834
    // requests to thirteen.
    EXPECT_GE(services_->RequestService(caller.handle(), "t1834", path.c_str()), 0);

    caller.got.clear();
    EXPECT_EQ(services_->RemoveService(caller.handle(), "t1834", nullptr), -28);
    EXPECT_EQ(services_->RequestService(caller.handle(), "t9999", nullptr), -23);
    EXPECT_EQ(services_->RemoveService(caller.handle(), "t1833", "x"), -23);
    EXPECT_EQ(LocalErrors(), (std::vector<std::string>{"  -28", "  -23", "  -23"}));

    // The close removes every standing search still stored.
    ASSERT_TRUE(WaitForTrs("t1834", 13));
    const std::size_t before = Trs("t1834").size();
    // The keys must survive this call: the ten removals expected from the ordinary shutdown below
    // are built from them.
    manager_->Shutdown(true);  // an unload sends nothing
    PumpAll();
    EXPECT_EQ(Trs("t1834").size(), before);
    manager_->Shutdown(false);
    // One removal for each of the ten stored keys, on top of the thirteen earlier requests.
    ASSERT_TRUE(WaitForTrs("t1834", before + 10));
    for (const auto& k : services_->conditionKeys())
        EXPECT_TRUE(k.empty());
}

TEST_F(BrokerServices, ChartServicesWithoutTheChartLibraryAndTheChartResultMessages)
{
    const char* services[] = {"ChartIndex", "ChartExcel", "ChartTrade", "ChartReport"};
    // Server type 1 has its own error code, while types 0 and 2 share one. The loop ends with type
    // 2, so the removal after it expects -31.
    for (const auto& [serverType, code] : {std::pair{0, -31}, std::pair{1, -32}, std::pair{2, -31}}) {
        Session().serverType = serverType;
        caller.got.clear();
        for (const char* s : services) {
            SCOPED_TRACE(s);
            EXPECT_EQ(services_->RequestService(caller.handle(), s, "x"), code);
        }
        const std::string text = std::to_string(code);
        // Each of the four services reports once, and the code is right-aligned in five
        // characters, hence two blanks before a three-character number.
        EXPECT_EQ(LocalErrors(), std::vector<std::string>(4, "  " + text));
    }
    caller.got.clear();
    EXPECT_EQ(services_->RemoveService(caller.handle(), "ChartIndex", "1"), -31);
    EXPECT_EQ(services_->IsChartLib(), 0);
    EXPECT_FALSE(services_->ShowEqManager());
    // The login links the chart library only where it is installed: here it is not.
    services_->LinkChartLibrary();
    EXPECT_EQ(services_->IsChartLib(), 0);

    // A chart result reaches the window as a reply block, as every other reply does.
    caller.got.clear();
    const std::string data = "chart rows";
    // The record only points at data, so the string must stay alive while the message is handled.
    ChartResultRecord r{caller.handle(), 7, int(data.size()), data.data()};
    ovp::SendMessage(manager_->handle(), WM_HNX_CHARTRESULT, HNX_REPLY_DATA, reinterpret_cast<ovp::LPARAM>(&r));
    auto got = Of(1027, HNX_REPLY_DATA);
    ASSERT_TRUE(PumpUntil([&] { return !(got = Of(1027, HNX_REPLY_DATA)).empty(); }));
    const auto& block = *reinterpret_cast<const TrReplyBlock*>(got[0].l);
    EXPECT_EQ(block.requestId, 7);
    EXPECT_EQ(block.dataLength, int(data.size()));
    // The buffer is far larger than the ten bytes of data, so its capacity says nothing about the
    // content; dataLength does.
    EXPECT_GE(block.capacity, 20480);
    EXPECT_EQ(block.form, 2);
    EXPECT_STREQ(block.trCode, "ChartIndex");
    EXPECT_EQ(std::string(block.data), data);
    // The block name is 17 blanks with no terminator assumed, so it is compared by length and not
    // as a C string.
    EXPECT_EQ(std::string(block.blockName, 17), std::string(17, ' '));
    // Comes after the last read through block, which refers to the memory held for request 7.
    core_->ReleaseRequestData(7);

    ChartResultRecord release{caller.handle(), 7, 0, nullptr};
    ovp::SendMessage(manager_->handle(), WM_HNX_CHARTRESULT, HNX_REPLY_RELEASE,
                     reinterpret_cast<ovp::LPARAM>(&release));
    ASSERT_TRUE(PumpUntil([&] { return !Of(1027, HNX_REPLY_RELEASE).empty(); }));
    // For a release, the message parameter is the request number itself, not a pointer to a block
    // as for data.
    EXPECT_EQ(Of(1027, HNX_REPLY_RELEASE)[0].l, 7);
    int value = 42;
    ChartResultRecord real{caller.handle(), 0, 0, &value};
    // A real-time record is not copied into a reply block: the window gets the sender's WPARAM and
    // the record's data pointer unchanged, here the address of value.
    ovp::SendMessage(manager_->handle(), WM_HNX_CHARTREALTIME, 5, reinterpret_cast<ovp::LPARAM>(&real));
    const auto chartReal = Of(1024 + 10);
    ASSERT_EQ(chartReal.size(), 1u);
    EXPECT_EQ(chartReal[0].w, 5u);
    EXPECT_EQ(chartReal[0].l, reinterpret_cast<ovp::LPARAM>(&value));
}

// The trading terminal: records out by copy-data to its published window, records in from it
// (and from nobody else) to every advised window.
TEST_F(BrokerServices, TradingTerminalLink)
{
    EXPECT_EQ(services_->RequestLinkToHTS("link", "data", ""), 0);
    auto asked = dialogs_.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QString::fromUtf8("Halden Pro HTS를 실행해 주시기 바랍니다."));

    CallerWindow hts, stranger;
    std::string received;
    hts.onMessage = [&](const Msg& m) {
        const auto* cds = reinterpret_cast<const ovp::COPYDATASTRUCT*>(m.l);
        // The bytes are copied inside the handler because the memory behind a copy-data message is
        // valid only while the message is being handled.
        if (m.msg == ovp::WM_COPYDATA && cds->dwData == kHtsLinkCode)
            received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    };
    ASSERT_TRUE(hts.Create("hts"));
    ASSERT_TRUE(stranger.Create("stranger"));
    // Both windows are published under the same second name, HTS, so only the first name tells the
    // terminal from the stranger.
    ASSERT_TRUE(ovp::PublishWindow(hts.handle(), "Halden Pro HTS", "HTS"));
    ASSERT_TRUE(ovp::PublishWindow(stranger.handle(), "Stranger", "HTS"));
    EXPECT_EQ(services_->RequestLinkToHTS("link  ", "005930 ", "fill"), 1);
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    // Zero-filled, each text at its offset without its trailing blanks.
    std::string expected(kHtsLinkSize, '\0');
    expected.replace(0, 4, "link");
    expected.replace(32, 6, "005930");
    expected.replace(64, 4, "fill");
    EXPECT_EQ(received, expected);

    // The list becomes caller at 0, second at 1 and third at 2. Adding second again therefore
    // gives 1, and once third is removed a repeated removal gives the remaining length, 2.
    EXPECT_EQ(services_->AdviseLinkFromHTS(caller.handle()), 0);
    EXPECT_EQ(services_->AdviseLinkFromHTS(second.handle()), 0);
    EXPECT_EQ(services_->AdviseLinkFromHTS(second.handle()), 1);  // already there: its position
    EXPECT_EQ(services_->AdviseLinkFromHTS(third.handle()), 0);
    EXPECT_EQ(services_->UnAdviseLinkFromHTS(third.handle()), 0);
    EXPECT_EQ(services_->UnAdviseLinkFromHTS(third.handle()), 2);  // not there: the list's length

    const std::string record = "incoming";
    // The delivery itself succeeds even for the stranger. The manager drops the record because of
    // the sender's handle, so the check is that no window message follows.
    ASSERT_TRUE(ovp::SendCopyData(manager_->handle(), stranger.handle(), kHtsLinkCode, record, 2s));
    PumpAll();
    EXPECT_TRUE(Of(1024 + 8).empty());
    // The record is 8 + 200 bytes. The filler is 'x' and not zero, so the check can tell a record
    // cut to kHtsLinkSize from a short one padded with zeros.
    ASSERT_TRUE(ovp::SendCopyData(manager_->handle(), hts.handle(), kHtsLinkCode, record + std::string(200, 'x'), 2s));
    for (CallerWindow* w : {&caller, &second}) {
        ASSERT_TRUE(PumpUntil([&] { return Of(1024 + 8, -1, w).size() == 1; }));
        const auto m = Of(1024 + 8, -1, w)[0];
        EXPECT_EQ(m.w, 10u);
        const std::string got(reinterpret_cast<const char*>(m.l), kHtsLinkSize);
        EXPECT_EQ(got, record + std::string(kHtsLinkSize - record.size(), 'x'));  // longer records are cut
    }
    EXPECT_TRUE(Of(1024 + 8, -1, &third).empty());
}

TEST_F(PresetServices, TheUsageReportIsSentOnceWithTheCountedTrsAndThePc)
{
    ovp::FakeSystemInfo info;
    info.monitorRects = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    // 16 GiB, which the report gives in megabytes as 16384.
    info.memoryBytes = 16ull << 30;
    info.cpuInfo.modelName = "  Intel(R) Core(TM) i7 ";
    info.cpuInfo.cpuid.available = true;
    info.cpuInfo.cpuid.vendor = "GenuineIntel";
    info.cpuInfo.cpuid.signature = 0x000106A5;  // family 6, model 10, extended model 1
    ovp::SetSystemInfoForTesting(&info);
    SetLibraryVersionForTesting("1, 0, 0, 1");
    Session().callerKind = "OVE1";
    Session().mediaLetter = 's';
    LoginSession l = LoggedIn();
    l.loginTimeText = "20261214093000";
    // Puts the login 125 seconds back. The report's time is the login time text plus the ticks
    // elapsed since, so 09:30:00 becomes 09:32:05 whatever the clock of the machine says.
    l.loginTick = ovp::TickMs() - 125'000;
    l.publicAddress = "10.2.3.4";
    SetLoginSessionForTesting(l);
    ovp::IniFile::WriteString(dir_ / "VexaAPI.ini", "MONITORING", "DISCONNECT_COUNT", "4");
    ovp::IniFile::WriteString(dir_ / "VexaAPI.ini", "MONITORING", "ABNORMAL_TERMINATION", "3");
    // These 249 codes, each counted once, and CSPAT00600, counted three times, make 250 different
    // codes, fifty more than the report holds.
    for (int i = 0; i < 249; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "t%04d", i);
        ASSERT_EQ(core_->limiter().Check(code, 10, 1, 0), CTRCountLimiter::kAllowed);
    }
    for (int i = 0; i < 3; ++i)
        core_->limiter().Check("CSPAT00600", 10, 1, 0);
    // The report goes out once, so a report sent earlier in the same process would otherwise
    // suppress this one.
    ResetUsageReportForTesting();

    manager_->Shutdown(false);
    manager_->Shutdown(false);  // a second close sends nothing
    ASSERT_TRUE(WaitForTrs("t0149", 1));
    // The condition is never true, so this pumps for the full 200 ms and gives a wrongly repeated
    // report time to arrive before the counts are checked.
    PumpUntil([] { return false; }, 200ms);
    ASSERT_EQ(Trs("t0148").size(), 1u);
    ASSERT_EQ(Trs("t0149").size(), 1u);
    EXPECT_EQ(Trs("t0148")[0].kind, 'C');

    const std::string pc = Trs("t0148")[0].body;
    ASSERT_EQ(pc.size(), 752u);
    EXPECT_EQ(pc.substr(0, 8), "demo0001");
    EXPECT_EQ(pc.substr(8, 14), "20261214093205");  // 125 s after the login
    // The local address has each part padded to three digits, while the public address is copied
    // as it stands and filled with blanks to 15.
    EXPECT_EQ(pc.substr(22, 15), "127.000.000.001");
    EXPECT_EQ(pc.substr(37, 15), "10.2.3.4       ");
    EXPECT_EQ(pc.substr(52, 3), "s10");
    EXPECT_EQ(pc.substr(55, 6), "000002");
    EXPECT_EQ(pc.substr(61, 4), "0999");
    EXPECT_EQ(pc.substr(65, 2), "09");
    EXPECT_EQ(pc.substr(67, 5), "16384");
    EXPECT_EQ(pc.substr(72, 1), "2");
    // Two groups of ten characters, each ending in a four-digit width and height. The second
    // monitor runs from 1920 to 3200, so its width is 1280.
    EXPECT_EQ(pc.substr(73, 20), "70192010801512801024");
    EXPECT_EQ(pc.substr(93, 20), std::string(20, ' '));
    EXPECT_EQ(pc.substr(113, 4), "0402");
    EXPECT_EQ(pc.substr(117, 73),
              std::string(20, '0') + "10" + std::string(16, '0') + "0" + std::string(24, '0') + "1001" + "OVE1" + "10");
    EXPECT_EQ(pc.substr(190, 15), "Debian GNU/Linu");
    // The model name has lost its outer blanks and appears twice, around the vendor, and the text
    // is cut at 50 characters in the middle of the second name.
    EXPECT_EQ(pc.substr(446, 50), "Intel(R) Core(TM) i7 [GenuineIntel Intel(R) Core(T");
    EXPECT_EQ(pc.substr(702), std::string(50, ' '));
    // The counters are read once and set back.
    EXPECT_EQ(ovp::IniFile::GetString(dir_ / "VexaAPI.ini", "MONITORING", "DISCONNECT_COUNT", ""), "0");
    EXPECT_EQ(ovp::IniFile::GetString(dir_ / "VexaAPI.ini", "MONITORING", "ABNORMAL_TERMINATION", ""), "0");

    // 250 counted TR codes: the first 200 in code order.
    const std::string tr = Trs("t0149")[0].body;
    // A five-digit count, then 200 records of 190 bytes: 38005 bytes in all. 'C' sorts before 't',
    // so CSPAT00600 comes first and t0000 second.
    ASSERT_EQ(tr.size(), 5u + 200u * 190u);
    EXPECT_EQ(tr.substr(0, 5), "00200");
    const std::string first = tr.substr(5, 190);
    EXPECT_EQ(first.substr(0, 23), "demo000120261214093205s");
    // Two fields of eight characters. A ten-character code runs on into the second field, while a
    // short one such as t0000 is written in both.
    EXPECT_EQ(first.substr(23, 16), "CSPAT006"
                                    "00      ");
    EXPECT_EQ(first.substr(39, 54), "000"
                                    "00003"
                                    "00000"
                                    "0000"
                                    "0003"
                                    "000000" +
                                        std::string(27, '0'));
    EXPECT_EQ(first.substr(93, 50), "CSPAT00600" + std::string(40, ' '));
    EXPECT_EQ(first.substr(143), std::string(47, ' '));
    const std::string second = tr.substr(5 + 190, 190);
    // The short code fills both fields, and at offset 42 its count is 1, where the first record
    // has 3.
    EXPECT_EQ(second.substr(23, 16), "t0000   t0000   ");
    EXPECT_EQ(second.substr(42, 5), "00001");

    // The installed pointer refers to a local variable, so it is withdrawn before that variable
    // goes out of scope.
    ovp::SetSystemInfoForTesting(nullptr);
    SetLibraryVersionForTesting({});
}

TEST_F(BrokerServices, NoUsageReportWithoutALoginOfTheRealOrDemoServer)
{
    // Without this, a report already sent by an earlier test could be the reason that nothing is
    // sent here, and the test would prove nothing.
    ResetUsageReportForTesting();
    Session().serverType = 2;
    manager_->Shutdown(false);
    // The other half of the rule: the server type is now an accepted one, but the session holds no
    // login.
    SetLoginSessionForTesting({});
    Session().serverType = 0;
    manager_->Shutdown(false);
    PumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(Trs("t0148").empty());
    ResetUsageReportForTesting();
}

// The eleventh instance of the library on this desktop may not connect.
TEST_F(BrokerServices, TheMultiLoginLimitRefusesTheEleventhInstance)
{
    std::vector<std::unique_ptr<CallerWindow>> others;
    for (int i = 0; i < 10; ++i) {
        others.push_back(std::make_unique<CallerWindow>());
        ASSERT_TRUE(others.back()->Create("other"));
        // The windows are all titled other, so it is the manager's class name that makes them
        // count as instances.
        ASSERT_TRUE(ovp::PublishWindow(others.back()->handle(), "other", ov::link::kBrokerManagerClass));
    }
    EXPECT_EQ(manager_->Connect(caller.handle(), "127.0.0.1", sim_.requestPort(), 1024, 3000, -1), 0);
    EXPECT_EQ(Session().lastError, -29);
    EXPECT_EQ(ApiErrors::Text(-29), ovp::Utf8ToCp949("API 최대 접속 가능 횟수를 초과하였습니다."));
    // Nine others leave room; so does the setting that lifts the limit.
    others.pop_back();
    PumpAll();
    EXPECT_EQ(manager_->Connect(caller.handle(), "127.0.0.1", sim_.requestPort(), 1024, 3000, -1), 1);
    others.push_back(std::make_unique<CallerWindow>());
    ASSERT_TRUE(others.back()->Create("other"));
    ASSERT_TRUE(ovp::PublishWindow(others.back()->handle(), "other", ov::link::kBrokerManagerClass));
    // Ten others are published again, the number that was refused above. The setting is written
    // between two calls on the same manager, so it has to be read at connect time.
    ovp::IniFile::WriteString(dir_ / "VexaAPI.ini", "API", "CHECK_MULTILOGIN", "0");
    EXPECT_EQ(manager_->Connect(caller.handle(), "127.0.0.1", sim_.requestPort(), 1024, 3000, -1), 1);
    for (auto& w : others)
        w->Destroy();
}

// A server notice from ovsim's notice feed reaches the popup with its paragraphs joined.
TEST_F(BrokerServices, AServerNoticeFromTheFeedShowsItsParagraphsInThePopup)
{
    feed_->RegisterNoticeFeeds(1);
    // Waits until the simulator has received the registration for this notice key, so that the
    // notice is not sent before there is a subscription for it.
    ASSERT_TRUE(sim_.WaitFor(
        [](auto& fs) {
            for (auto& f : fs)
                if (f.channel == 1 && f.type == 'A' && f.payload == "MST|88888888888;")
                    return true;
            return false;
        },
        3s));
    // The fields have fixed byte offsets: 24 + 1 + 6 puts the title at 31, padded to 111, and the
    // body from there to 1633. Widths count CP949 bytes, two for a Hangul syllable, so the text is
    // converted before the padding.
    std::string mst = std::string(24, ' ') + '2' + std::string(6, ' ');
    mst += ovp::Utf8ToCp949("점검 안내");
    mst.resize(111, ' ');
    mst += ovp::Utf8ToCp949("<P>오늘 밤</P><P>점검합니다</P>");
    mst.resize(1633, ' ');
    sim_.SendFrame(1, 0x03, 0, 'D', SimBrokerScript::Records({{"MST", "88888888888", mst}}));
    ASSERT_TRUE(PumpUntil([&] { return manager_->noticePopup() != nullptr; }));
    EXPECT_TRUE(manager_->noticePopup()->isVisible());
    const std::string text = manager_->noticePopup()->text();
    EXPECT_EQ(text.substr(0, text.find('\n')), "점검 안내");
    // The title is followed by an empty line, and the boundary between two paragraphs becomes a
    // single line break.
    EXPECT_NE(text.find("\n\n오늘 밤\n점검합니다\n"), std::string::npos);
}

// With a chart library in the "Chart" folder: linked, asked, its missing functions reported as
// the library always did, finalised and unloaded at the end.
TEST_F(BrokerServices, ChartServicesWithTheChartLibraryLinked)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir_ / "Chart");
    fs::copy_file(fs::path(OV_FAKE_CHART_DIR) / "libPlotwick.so", dir_ / "Chart/libPlotwick.so");
    Session().libraryFolder = dir_.string();
    // Opening the same file again yields the same loaded library, so these counters are the ones
    // the service changes. The extra reference also keeps it mapped after UnlinkChartLibrary, so
    // that finalized can still be read.
    void* own = dlopen((dir_ / "Chart/libPlotwick.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(own, nullptr);
    const int* initialized = static_cast<const int*>(dlsym(own, "gFakeChartInitialized"));
    const int* finalized = static_cast<const int*>(dlsym(own, "gFakeChartFinalized"));

    services_->LinkChartLibrary();
    EXPECT_EQ(services_->IsChartLib(), 1);
    EXPECT_EQ(*initialized, 1);
    services_->LinkChartLibrary();  // a later login finds it loaded
    EXPECT_EQ(*initialized, 1);

    EXPECT_EQ(services_->RequestService(caller.handle(), "ChartIndex", "index"), 77);
    EXPECT_EQ(services_->RequestService(caller.handle(), "ChartTrade", "trade"), 0);
    EXPECT_EQ(services_->RequestService(caller.handle(), "ChartReport", "report"), 0);  // silently
    // The path starts at offset 102, behind a fixed header that is all zeros here. The service
    // therefore cannot treat the argument as one C string, which would end at the first byte.
    std::string excel(102, '\0');
    EXPECT_EQ(services_->RequestService(caller.handle(), "ChartExcel", (excel + "/none.xls").c_str()), -26);
    std::ofstream(dir_ / "rows.xls") << "rows";
    excel.replace(0, 5, "excel");
    // This file exists, so the call goes on to the missing function and shows its box. The
    // unreadable file before it failed with -26 first, which is why only one Excel box is
    // expected.
    EXPECT_EQ(services_->RequestService(caller.handle(), "ChartExcel", (excel + (dir_ / "rows.xls").string()).c_str()),
              0);
    EXPECT_EQ(services_->RemoveService(caller.handle(), "ChartIndex", "3"), 0);
    EXPECT_TRUE(services_->ShowEqManager());
    std::vector<QString> boxes;
    for (const auto& q : dialogs_.asked())
        boxes.push_back(q.text);
    EXPECT_EQ(boxes, (std::vector<QString>{QString::fromUtf8("RequestChartTrade 함수가 없습니다."),
                                           QString::fromUtf8("RequestChartExcel 함수가 없습니다.")}));
    // A missing function is told by a box or not at all, and adds no system error to the one from
    // the unreadable file.
    EXPECT_EQ(LocalErrors(), std::vector<std::string>{"  -26"});

    services_->UnlinkChartLibrary();
    EXPECT_EQ(services_->IsChartLib(), 0);
    EXPECT_EQ(*finalized, 1);
    // Last, because initialized and finalized point into the library and must not be read once
    // this reference is gone.
    dlclose(own);
}

}  // namespace
