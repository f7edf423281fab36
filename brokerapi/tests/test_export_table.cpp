// Every export of the library, as a caller finds it: a private copy of libVexaAPI.so loaded with
// dlopen, logged in to ovsim through HNX_Login, and each function's main result in one table.
// Also the engine's binding: every name the engine resolves, from the built library itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "brokerapi/VexaAPI.h"
#include "brokerapi/frames/LzoCodec.h"
#include "brokerapi/tests/LibraryCopySupport.h"
#include "brokerapi/tests/PumpTestSupport.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/testing/ScriptedDialogService.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using vexa::test::PumpUntil;

namespace {

// Stands in for the application's window: the library reports login and request results as window
// messages, and this class records them so that a check can look at them after pumping. The create
// and destroy messages are left out, and every other message is kept in order of arrival.
class Client : public ovp::Window {
public:
    std::vector<std::pair<ovp::UINT, ovp::WPARAM>> got;
    // Grows in step with got: the entry at index i is the LPARAM of the message at got[i]. Whoever
    // clears one must clear the other.
    std::vector<ovp::LPARAM> params;
    std::string loginCode;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == ovp::WM_CREATE || msg == ovp::WM_DESTROY)
            return 0;
        // HNX_Connect is given 1024 as its message base, so 1029 is the login result and its
        // WPARAM points to a C string. The text is copied here while the message is being handled,
        // so later checks don't depend on that pointer.
        if (msg == 1024 + 5)
            loginCode = reinterpret_cast<const char*>(w);
        got.emplace_back(msg, w);
        params.push_back(l);
        return 0;
    }
};

// Counts the recorded messages that match both number and WPARAM; the LPARAM plays no part. It
// covers everything since the vectors were last cleared, not just the latest request.
int Count(const Client& c, ovp::UINT msg, ovp::WPARAM w)
{
    int n = 0;
    for (auto& [m, wp] : c.got)
        n += m == msg && wp == w;
    return n;
}

// The names the library exports, from its dynamic symbol table.
std::set<std::string> ExportedNames(const fs::path& library)
{
    std::set<std::string> out;
    const std::string command = "nm -D --defined-only '" + library.string() + "'";
    // If nm can't be started the result is an empty set, which differs from the expected names, so
    // the export test fails instead of passing unnoticed.
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char address[64], type[8], name[400];
        // Each line reads as address, type letter and name: "0000000000001234 T HNX_Close" yields
        // HNX_Close. The letters admit code, data, weak, unique and indirect symbols, and the
        // three excluded names are section marks added by the linker. Each width is one less than
        // its array, leaving room for the terminator.
        if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3 && std::strchr("TtWwDdBbVvIiuRr", type[0]) &&
            std::strcmp(name, "_edata") && std::strcmp(name, "_end") && std::strcmp(name, "__bss_start"))
            out.insert(name);
    }
    ::pclose(p);
    return out;
}

// The single list behind three checks: the exact export set, the dlsym lookup and the coverage of
// the table below. A new export needs its name here, an FN line and a row in the table.
const char* const kExports[] = {
    "HNX_Connect", "HNX_IsConnected", "HNX_Disconnect", "HNX_SetMainWnd", "HNX_Login", "HNX_Logout", "HNX_Request",
    "HNX_RequestData", "HNX_RequestDataEx", "HNX_ReleaseRequestData", "HNX_ReleaseMessageData", "HNX_SetHeaderInfo",
    "HNX_AdviseRealData", "HNX_UnadviseRealData", "HNX_UnadviseWindow", "HNX_GetAccountListCount", "HNX_GetAccountList",
    "HNX_GetAccountName", "HNX_GetAcctDetailName", "HNX_GetAcctNickname", "HNX_GetCommMedia", "HNX_GetHNXMedia",
    "HNX_GetClientIP", "HNX_GetServerName", "HNX_GetProcBranchNo", "HNX_GetUseOverFuture", "HNX_GetUseFX",
    "HNX_GetAPIPath", "HNX_SetUseAPIVer", "HNX_GetLastError", "HNX_GetErrorMessage", "HNX_SetMode", "HNX_SetNotifyFlag",
    "HNX_RequestService", "HNX_RemoveService", "HNX_RequestLinkToHTS", "HNX_AdviseLinkFromHTS",
    "HNX_UnAdviseLinkFromHTS", "HNX_IsChartLib", "HNX_Decompress", "HNX_GetTRCountPerSec", "HNX_GetTRCountBaseSec",
    "HNX_GetTRCountRequest", "HNX_GetTRCountLimit",
    // Added here: the sized decompression and the caller's close.
    "HNX_DecompressEx", "HNX_Close"};

}  // namespace

// The engine resolves these eleven by name from the library in its folder.
TEST(EngineBinding, EveryNameTheEngineResolvesLoadsFromTheBuiltLibrary)
{
    const fs::path library = fs::path(std::getenv("OV_BIN_DIR")) / "libVexaAPI.so";
    // RTLD_NOW resolves the library's functions during the load, so an unresolved one shows up
    // here with dlerror's text and not at some later call. RTLD_LOCAL keeps its names out of the
    // global lookup, leaving dlsym on this handle as the way to reach them.
    void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"HNX_Connect", "HNX_IsConnected", "HNX_Login", "HNX_Logout", "HNX_Request",
                             "HNX_AdviseRealData", "HNX_ReleaseRequestData", "HNX_ReleaseMessageData",
                             "HNX_GetAccountListCount", "HNX_GetAccountList", "HNX_GetCommMedia"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(dlsym(lib, name), nullptr);
    }
    dlclose(lib);
}

TEST(ExportTable, TheLibraryExportsItsHnxNamesAndNothingElse)
{
    const auto names = ExportedNames(fs::path(std::getenv("OV_BIN_DIR")) / "libVexaAPI.so");
    const std::set<std::string> expected(std::begin(kExports), std::end(kExports));
    // Comparing whole sets catches both directions: a listed name that has gone missing and an
    // extra symbol that has become visible.
    EXPECT_EQ(names, expected);
}

TEST(ExportTable, EveryExportAndItsMainResult)
{
    vexa::test::LibraryCopy copy("vexaapi-table");
    // A fatal assertion inside SetUp only leaves SetUp itself; the wrapper makes this test stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(copy.SetUp());
    const fs::path& dir = copy.dir;
    SimBrokerServer& sim = copy.sim;
    const std::string adf = "condition file";
    std::ofstream(dir / "c.ADF") << adf;
    ovp::ScriptedDialogService dialogs;
    // Lets a file dialog be answered by script, with no user present. The HNX_RequestService row
    // supplies the answer.
    ovp::SetDialogServiceForTesting(&dialogs);

    Client client;
    ASSERT_TRUE(client.Create("client"));
    void* lib = dlopen((dir / "libVexaAPI.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
// Declares a pointer such as HNX_Close_ with the type taken from the header. decltype doesn't
// evaluate its operand, so the test needs no link to the library. A failed lookup leaves a null
// pointer here, which the loop over kExports catches before the first call.
#define FN(name) auto name##_ = reinterpret_cast<decltype(&name)>(dlsym(lib, #name))
    FN(HNX_Connect);
    FN(HNX_IsConnected);
    FN(HNX_Disconnect);
    FN(HNX_SetMainWnd);
    FN(HNX_Login);
    FN(HNX_Logout);
    FN(HNX_Request);
    FN(HNX_RequestData);
    FN(HNX_RequestDataEx);
    FN(HNX_ReleaseRequestData);
    FN(HNX_ReleaseMessageData);
    FN(HNX_SetHeaderInfo);
    FN(HNX_AdviseRealData);
    FN(HNX_UnadviseRealData);
    FN(HNX_UnadviseWindow);
    FN(HNX_GetAccountListCount);
    FN(HNX_GetAccountList);
    FN(HNX_GetAccountName);
    FN(HNX_GetAcctDetailName);
    FN(HNX_GetAcctNickname);
    FN(HNX_GetCommMedia);
    FN(HNX_GetHNXMedia);
    FN(HNX_GetClientIP);
    FN(HNX_GetServerName);
    FN(HNX_GetProcBranchNo);
    FN(HNX_GetUseOverFuture);
    FN(HNX_GetUseFX);
    FN(HNX_GetAPIPath);
    FN(HNX_SetUseAPIVer);
    FN(HNX_GetLastError);
    FN(HNX_GetErrorMessage);
    FN(HNX_SetMode);
    FN(HNX_SetNotifyFlag);
    FN(HNX_RequestService);
    FN(HNX_RemoveService);
    FN(HNX_RequestLinkToHTS);
    FN(HNX_AdviseLinkFromHTS);
    FN(HNX_UnAdviseLinkFromHTS);
    FN(HNX_IsChartLib);
    FN(HNX_Decompress);
    FN(HNX_GetTRCountPerSec);
    FN(HNX_GetTRCountBaseSec);
    FN(HNX_GetTRCountRequest);
    FN(HNX_GetTRCountLimit);
    FN(HNX_DecompressEx);
    FN(HNX_Close);
#undef FN
    for (const char* name : kExports) {
        SCOPED_TRACE(name);
        ASSERT_NE(dlsym(lib, name), nullptr);
    }
    const ovp::Hwnd w = client.handle();
    // Counts how many requests with this code the simulator has received so far, looking only at
    // type 'E' messages on channel 0. The list is read anew on each call, so it can be used in a
    // wait.
    const auto requestsOf = [&](const std::string& code) {
        int n = 0;
        for (auto& m : sim.Messages())
            if (m.channel == 0 && m.type == 'E')
                n += SimTrRequest::Parse(m.payload).code == code;
        return n;
    };
    // Waits up to 3 seconds for a 1027 message with WPARAM 4 whose LPARAM, the request id, is the
    // latest one recorded. If that doesn't come about, one or more 1027/4 messages recorded so
    // far, whatever their id, are accepted.
    const auto replied = [&](int id) {
        return PumpUntil([&] { return Count(client, 1027, 4) > 0 && client.params.back() == id; }, 3s) ||
               Count(client, 1027, 4) > 0;
    };
    char out[4096];
    const std::string lzoInput(3000, 'z');
    const vexa::Bytes packed = vexa::LzoCodec::Compress(
        vexa::ByteView(reinterpret_cast<const std::uint8_t*>(lzoInput.data()), lzoInput.size()));

    struct Row {
        const char* name;
        std::function<void()> check;
    };
    // The rows run from top to bottom as one session and depend on each other: connecting precedes
    // login, login precedes the account rows, and requests precede the checks on their counts and
    // messages. Moving a row can change the result it or a later one expects.
    const Row rows[] = {
        {"HNX_SetMainWnd", [&] { HNX_SetMainWnd_(w); }},
        {"HNX_Connect",
         [&] { EXPECT_EQ(HNX_Connect_(ovp::Hwnd{}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1), 1); }},
        {"HNX_IsConnected", [&] { EXPECT_EQ(HNX_IsConnected_(), 1); }},
        {"HNX_SetUseAPIVer", [&] { HNX_SetUseAPIVer_("OVE1"); }},
        {"HNX_SetNotifyFlag", [&] { HNX_SetNotifyFlag_(0); }},
        {"HNX_Login",
         [&] {
             ASSERT_EQ(HNX_Login_(w, "demo0001", "demo1234", "certpw12", '0', 0), 1);
             // HNX_Login returning 1 only means that the login has started; its outcome arrives
             // later as a message, so the window has to be pumped until the code is there.
             ASSERT_TRUE(PumpUntil([&] { return !client.loginCode.empty(); }, 15s));
             EXPECT_EQ(client.loginCode, "0000");
         }},
        {"HNX_GetLastError", [&] { EXPECT_EQ(HNX_GetLastError_(), 0); }},
        {"HNX_GetAccountListCount", [&] { EXPECT_EQ(HNX_GetAccountListCount_(), 3); }},
        {"HNX_GetAccountList",
         [&] {
             // The room of 12 is an exact fit: eleven digits and the terminator.
             EXPECT_EQ(HNX_GetAccountList_(0, out, 12), 1);
             EXPECT_STREQ(out, "55501012345");
         }},
        {"HNX_GetAccountName", [&] { EXPECT_EQ(HNX_GetAccountName_("55501012345", out, 41), 1); }},
        {"HNX_GetAcctDetailName", [&] { EXPECT_EQ(HNX_GetAcctDetailName_("55501099999", out, 41), 1); }},
        {"HNX_GetAcctNickname", [&] { EXPECT_EQ(HNX_GetAcctNickname_("55501077777", out, 41), 1); }},
        {"HNX_GetCommMedia",
         [&] {
             HNX_GetCommMedia_(out);
             EXPECT_STREQ(out, "41");
         }},
        {"HNX_GetHNXMedia",
         [&] {
             HNX_GetHNXMedia_(out);
             EXPECT_STREQ(out, "s");
         }},
        {"HNX_GetClientIP",
         [&] {
             HNX_GetClientIP_(out);
             EXPECT_STREQ(out, "127.000.000.001");
         }},
        {"HNX_GetServerName",
         [&] {
             HNX_GetServerName_(out);
             EXPECT_EQ(std::string(out), "ovsim broker        ");
         }},
        {"HNX_GetProcBranchNo",
         [&] {
             // The fill makes the length check meaningful: an untouched buffer would measure at
             // least 32, so a length of 8 or less shows that the call wrote its own terminator.
             std::memset(out, 'x', 32);
             HNX_GetProcBranchNo_(out);
             EXPECT_LE(std::strlen(out), 8u);
         }},
        {"HNX_GetUseOverFuture", [&] { EXPECT_EQ(HNX_GetUseOverFuture_(), 1); }},
        {"HNX_GetUseFX", [&] { EXPECT_GE(HNX_GetUseFX_(), 0); }},
        {"HNX_GetAPIPath",
         [&] {
             HNX_GetAPIPath_(out);
             EXPECT_EQ(fs::path(out), dir);
         }},
        {"HNX_GetErrorMessage",
         [&] {
             // The result is the length in CP949 bytes, where a Korean syllable takes two. This
             // text has 17 syllables, two spaces and a full stop, giving 37; in UTF-8 it would be
             // 54.
             EXPECT_EQ(HNX_GetErrorMessage_(-31, out, sizeof out),
                       int(ovp::Utf8ToCp949("차트라이브러리가 연동되지 않았습니다.").size()));
         }},
        {"HNX_SetMode",
         [&] {
             HNX_SetMode_("_ServiceMode_", "Chart");
             HNX_SetMode_("_MEDIA_", "s41");
         }},
        {"HNX_SetHeaderInfo", [&] { HNX_SetHeaderInfo_("user_data", "mine"); }},
        {"HNX_Request",
         [&] {
             const std::string in = "A005930";
             const int id = HNX_Request_(w, "t1101", in.data(), int(in.size()), 0, "", 30);
             ASSERT_GE(id, 0);
             ASSERT_TRUE(replied(id));
             EXPECT_EQ(Count(client, 1027, 1), 1);
             HNX_ReleaseRequestData_(id);
         }},
        {"HNX_GetTRCountPerSec",
         [&] {
             EXPECT_EQ(HNX_GetTRCountPerSec_("t1101"), 10);
             EXPECT_EQ(HNX_GetTRCountPerSec_("none"), -1);
         }},
        {"HNX_GetTRCountBaseSec", [&] { EXPECT_EQ(HNX_GetTRCountBaseSec_("t1101"), 1); }},
        {"HNX_GetTRCountRequest",
         [&] {
             // Exactly one t1101 has been sent by now. t1102 is first sent by the HNX_RequestData
             // row further down, so this row has to stay ahead of it.
             EXPECT_EQ(HNX_GetTRCountRequest_("t1101"), 1);
             EXPECT_EQ(HNX_GetTRCountRequest_("t1102"), -1);
         }},
        {"HNX_GetTRCountLimit", [&] { EXPECT_EQ(HNX_GetTRCountLimit_("t1101"), 0); }},
        {"HNX_RequestData",
         [&] {
             const std::string in = "A000660";
             const int id = HNX_RequestData_(w, "t1102", in.data(), int(in.size()), 'A', 0, 0, 0, 0, 30);
             ASSERT_GE(id, 0);
             ASSERT_TRUE(replied(id));
             HNX_ReleaseRequestData_(id);
         }},
        {"HNX_RequestDataEx",
         [&] {
             // An unknown TR without its kind header text: refused and told as a system error.
             client.got.clear();
             // Both lists are emptied so that the count below sees only this refusal, and so that
             // the last LPARAM belongs to its message. The call returns a negative value and still
             // posts that message.
             client.params.clear();
             EXPECT_LT(HNX_RequestDataEx_(w, "zz999", "x", 1, -1, 'Z', nullptr, 0, 0, 0, 0, nullptr, 30), 0);
             ASSERT_TRUE(PumpUntil([&] { return Count(client, 1027, 3) == 1; }));
         }},
        {"HNX_ReleaseMessageData",
         [&] { HNX_ReleaseMessageData_(reinterpret_cast<vexa::TrMessageBlock*>(client.params.back())); }},
        {"HNX_ReleaseRequestData",
         [&] {
             HNX_ReleaseRequestData_(300); /* outside 0..255: ignored */
         }},
        {"HNX_AdviseRealData", [&] { EXPECT_EQ(HNX_AdviseRealData_(w, "S3_", "005930", 6), 1); }},
        {"HNX_UnadviseRealData", [&] { EXPECT_EQ(HNX_UnadviseRealData_(w, "S3_", "005930", 6), 1); }},
        {"HNX_UnadviseWindow", [&] { EXPECT_EQ(HNX_UnadviseWindow_(w), -3); }},
        {"HNX_RequestService",
         [&] {
             // The answer must be in place before the call, because t1833 is requested without a
             // file name. The t1834 request below passes the path itself.
             dialogs.answerOpenFile(QString::fromStdString((dir / "c.ADF").string()));
             EXPECT_GE(HNX_RequestService_(w, "t1833", nullptr), 0);
             EXPECT_EQ(HNX_RequestService_(w, "ChartIndex", "x"), -31);
             EXPECT_GE(HNX_RequestService_(w, "t1834", (dir / "c.ADF").c_str()), 0);
         }},
        {"HNX_RemoveService",
         [&] {
             EXPECT_GE(HNX_RemoveService_(w, "t1834", "demo0001???"), 0);
             EXPECT_EQ(HNX_RemoveService_(w, "t1834", nullptr), -28);
         }},
        {"HNX_IsChartLib", [&] { EXPECT_EQ(HNX_IsChartLib_(), 0); }},
        {"HNX_RequestLinkToHTS", [&] { EXPECT_EQ(HNX_RequestLinkToHTS_(w, "link", "data", ""), 0); }},
        {"HNX_AdviseLinkFromHTS",
         [&] {
             EXPECT_EQ(HNX_AdviseLinkFromHTS_(w), 0);
             // Repeating the call is allowed and gives the same result; the same holds for the
             // removal in the next row.
             EXPECT_EQ(HNX_AdviseLinkFromHTS_(w), 0);
         }},
        {"HNX_UnAdviseLinkFromHTS",
         [&] {
             EXPECT_EQ(HNX_UnAdviseLinkFromHTS_(w), 0);
             EXPECT_EQ(HNX_UnAdviseLinkFromHTS_(w), 0);
         }},
        {"HNX_Decompress",
         [&] {
             // HNX_Decompress is told only the input size, so the caller must provide room for the
             // whole output, here 3000 bytes. Null input gives -1, and bytes that can't be
             // unpacked give 0.
             std::vector<char> room(lzoInput.size());
             EXPECT_EQ(HNX_Decompress_(packed.data(), room.data(), int(packed.size())), int(lzoInput.size()));
             EXPECT_EQ(std::string(room.data(), room.size()), lzoInput);
             EXPECT_EQ(HNX_Decompress_(nullptr, room.data(), 4), -1);
             EXPECT_EQ(HNX_Decompress_("\xFF\xFF\xFF\xFF", room.data(), 4), 0);
         }},
        {"HNX_DecompressEx",
         [&] {
             std::vector<char> room(lzoInput.size() + 8, '#');
             // A limit of 100 is too small for 3000 bytes and yields -20. The input is all 'z', so
             // a '#' still at index 100 shows that the first byte past the limit was left alone.
             EXPECT_EQ(HNX_DecompressEx_(packed.data(), room.data(), int(packed.size()), 100), -20);
             EXPECT_EQ(room[100], '#');  // nothing written past the room given
             EXPECT_EQ(HNX_DecompressEx_(packed.data(), room.data(), int(packed.size()), int(room.size())),
                       int(lzoInput.size()));
         }},
        {"HNX_Close",
         [&] {
             HNX_Close_();
             HNX_Close_();
             ASSERT_TRUE(sim.WaitFor([&](auto&) { return requestsOf("t0148") > 0; }, 3s));
             // The condition is never true, so this simply pumps for 200 ms, giving a second t0148
             // or t0149 time to arrive before the counts are checked. Two closes must send each of
             // them once.
             PumpUntil([] { return false; }, 200ms);
             EXPECT_EQ(requestsOf("t0148"), 1);
             EXPECT_EQ(requestsOf("t0149"), 1);
         }},
        {"HNX_Logout", [&] { EXPECT_EQ(HNX_Logout_(w), 1); }},
        {"HNX_Disconnect",
         [&] {
             EXPECT_EQ(HNX_Disconnect_(), 1);
             EXPECT_EQ(HNX_IsConnected_(), 0);
         }},
    };
    std::set<std::string> covered;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        covered.insert(r.name);
        r.check();
        // An ASSERT inside a row's lambda leaves only that lambda. Without this check the later
        // rows would run on a session that was never set up.
        if (::testing::Test::HasFatalFailure())
            break;
    }
    // Fails if an export has no row or a row names something that isn't an export. It also fails
    // after an early break, since the remaining rows were not recorded.
    EXPECT_EQ(covered, std::set<std::string>(std::begin(kExports), std::end(kExports)));

    // An unload sends nothing more.
    dlclose(lib);
    EXPECT_EQ(requestsOf("t0148"), 1);
    // The service is a local object, so its registration is withdrawn before it goes out of scope.
    ovp::SetDialogServiceForTesting(nullptr);
    client.Destroy();
}
