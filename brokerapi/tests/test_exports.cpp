// The library as a caller sees it: a private copy of libVexaAPI.so is loaded with dlopen (so its
// VexaAPI.ini is private too) and driven through its exported functions against ovsim.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "brokerapi/VexaAPI.h"
#include "brokerapi/tests/LibraryCopySupport.h"
#include "brokerapi/tests/PumpTestSupport.h"
#include "platform/ipc/CrossProcess.h"
#include "platform/text/Codepage.h"
#include "platform/window/Window.h"
#include "sim/broker/SimBrokerScript.h"
#include "sim/broker/SimBrokerServer.h"
#include "sim/broker/SimLoginScript.h"

using namespace std::chrono_literals;

namespace {

// One message as it arrived, with its payload copied into data. Memory behind w and l belongs to
// the sender and may be gone once the handler returns, so tests read data instead.
struct Msg {
    ovp::UINT msg;
    ovp::WPARAM w;
    ovp::LPARAM l;
    std::string data;
};

class Recorder : public ovp::Window {
public:
    std::vector<Msg> got;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        // The window's own creation and end stay out of got; otherwise the checks for an empty
        // list or for exactly one message would fail on them.
        if (msg == ovp::WM_CREATE || msg == ovp::WM_DESTROY)
            return 0;
        Msg m{msg, w, l, {}};
        // A copy-data message carries its number in dwData, so that replaces w and tests can
        // compare it directly. The payload is taken by cbData and not as a C string, because trace
        // copies contain zero bytes.
        if (msg == ovp::WM_COPYDATA) {
            auto* cds = reinterpret_cast<const ovp::COPYDATASTRUCT*>(l);
            m.w = cds->dwData;
            m.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        }
        if (msg == 1024 + 5)
            m.data = reinterpret_cast<const char*>(w);  // the login's code text
        got.push_back(std::move(m));
        return 0;
    }
};

using vexa::test::PumpUntil;

// Calls are type-checked against the header when F comes from decltype(&HNX_Connect) and the like,
// but dlsym matches just the name. A missing export gives null, which the tests rule out before
// the first call.
template <class F>
F Fn(void* lib, const char* name)
{
    return reinterpret_cast<F>(dlsym(lib, name));
}

}  // namespace

TEST(VexaApiExports, LoadConnectTraceAndModes)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vexaapi-exports-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(std::getenv("OV_BIN_DIR")) / "libVexaAPI.so", dir / "libVexaAPI.so",
                  fs::copy_options::overwrite_existing);
    SimBrokerServer sim;
    ASSERT_TRUE(sim.Start());
    std::ofstream(dir / "VexaCA.pem") << sim.AuthorityPem();
    // The temporary stream closes at the end of the statement, so the text is written before the
    // next call into the library. Each call replaces the whole file, which is why the later text
    // repeats PROBE_PORTS.
    auto writeIni = [&](const std::string& text) { std::ofstream(dir / "VexaAPI.ini") << text; };
    writeIni("[API]\nPROBE_PORTS=0\n");

    Recorder watcher, client, trace;
    ASSERT_TRUE(watcher.Create("watcher"));
    ASSERT_TRUE(client.Create("client"));
    ASSERT_TRUE(trace.Create("trace"));
    // Publishing must come before dlopen, because the announcement is made during loading and a
    // window published later would miss it.
    ASSERT_TRUE(ovp::PublishWindow(watcher.handle(), "watcher", "test-watcher"));
    const ovp::UINT restart = ovp::RegisterWindowMessage("CommAgentRestart");

    void* lib = dlopen((dir / "libVexaAPI.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto connect = Fn<decltype(&HNX_Connect)>(lib, "HNX_Connect");
    auto isConnected = Fn<decltype(&HNX_IsConnected)>(lib, "HNX_IsConnected");
    auto disconnect = Fn<decltype(&HNX_Disconnect)>(lib, "HNX_Disconnect");
    auto setMainWnd = Fn<decltype(&HNX_SetMainWnd)>(lib, "HNX_SetMainWnd");
    auto lastError = Fn<decltype(&HNX_GetLastError)>(lib, "HNX_GetLastError");
    auto errorMessage = Fn<decltype(&HNX_GetErrorMessage)>(lib, "HNX_GetErrorMessage");
    auto setMode = Fn<decltype(&HNX_SetMode)>(lib, "HNX_SetMode");
    auto commMedia = Fn<decltype(&HNX_GetCommMedia)>(lib, "HNX_GetCommMedia");
    auto hnxMedia = Fn<decltype(&HNX_GetHNXMedia)>(lib, "HNX_GetHNXMedia");
    auto clientIp = Fn<decltype(&HNX_GetClientIP)>(lib, "HNX_GetClientIP");
    auto apiPath = Fn<decltype(&HNX_GetAPIPath)>(lib, "HNX_GetAPIPath");
    for (void* f :
         {(void*)connect, (void*)isConnected, (void*)disconnect, (void*)setMainWnd, (void*)lastError,
          (void*)errorMessage, (void*)setMode, (void*)commMedia, (void*)hnxMedia, (void*)clientIp, (void*)apiPath})
        ASSERT_NE(f, nullptr);

    // Loading announced the new manager window once.
    ASSERT_TRUE(PumpUntil([&] { return !watcher.got.empty(); }));
    // A condition that stays false simply pumps for 100 ms, which gives a second announcement time
    // to show up before the count is checked.
    PumpUntil([] { return false; }, 100ms);
    ASSERT_EQ(watcher.got.size(), 1u);
    EXPECT_EQ(watcher.got[0].msg, restart);
    const ovp::Hwnd manager = ovp::Hwnd::fromWParam(watcher.got[0].w);
    EXPECT_EQ(manager, ovp::FindWindow("#HNXCS_CLASS_NAME", "#HNXCS_WND_NAME"));

    char path[4096];
    apiPath(path);
    EXPECT_EQ(fs::path(path), dir);

    // A trace window registers, but copies stay off until the local setting allows them.
    ovp::SendMessage(manager, ovp::RegisterWindowMessage("RegisterPacketTraceWindow"), trace.handle().toWParam());
    // The connects below pass an empty handle, so the window set here is the one that later hears
    // of the dropped connection.
    setMainWnd(client.handle());
    ASSERT_EQ(connect(ovp::Hwnd{}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1), 1);
    EXPECT_EQ(isConnected(), 1);
    EXPECT_EQ(lastError(), 0);
    char ip[16];
    clientIp(ip);
    EXPECT_STREQ(ip, "127.000.000.001");
    PumpUntil([] { return false; }, 100ms);
    EXPECT_TRUE(trace.got.empty());

    // The library stays loaded while its settings change, so this shows that a new connect picks
    // up PACKET_TRACE without a reload.
    writeIni("[API]\nPROBE_PORTS=0\nPACKET_TRACE=1\n");
    ASSERT_EQ(connect(ovp::Hwnd{}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1), 1);
    ASSERT_EQ(trace.got.size(), 2u);  // the keep-alive registration on each connection
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(trace.got[i].w, ovp::WPARAM(i));
        // The copy omits the start and end bytes of the wire frame. Its length 0x000B is 11: three
        // bytes of flags, id and type plus the eight of IJ_|999;. The total of 13 must be given
        // because the text starts with a zero byte, and the literal is split so that \x00 does not
        // swallow the A as another hex digit.
        EXPECT_EQ(trace.got[i].data, std::string("\x00\x0B\x03\x00"
                                                 "AIJ_|999;",
                                                 13));
    }
    // A connect that fails before anything is sent leaves a local-error copy with id 255.
    trace.got.clear();
    EXPECT_EQ(connect(ovp::Hwnd{}, "127.0.0.256", sim.requestPort(), 1024, 300, -1), 0);
    EXPECT_EQ(lastError(), -3);
    ASSERT_FALSE(trace.got.empty());
    // The error -3 is written as a sign and four digits, -0003, after the type Q. Four head bytes
    // and these six characters make the stated 10.
    EXPECT_EQ(trace.got[0].data, std::string("\x00\x00\x00\xFF"
                                             "Q-0003",
                                             10) +
                                     ovp::Utf8ToCp949("서버주소가 틀렸습니다."));

    // The server drops the real-time connection: the main window hears of it once.
    ASSERT_EQ(connect(ovp::Hwnd{}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1), 1);
    client.got.clear();
    // Three connects have succeeded in this test, each registering once on channel 1, so the third
    // frame there shows that the current connection has reached the server. Closing sooner could
    // miss it. The lambda's fs is the list of frames and hides the namespace alias.
    ASSERT_TRUE(sim.WaitFor(
        [](auto& fs) {
            int n = 0;
            for (auto& f : fs)
                n += f.channel == 1;
            return n >= 3;
        },
        3s));
    sim.CloseChannel(1);
    ASSERT_TRUE(PumpUntil([&] { return !client.got.empty(); }));
    EXPECT_EQ(client.got[0].msg, 1025u);
    EXPECT_EQ(client.got[0].w, 1u);
    EXPECT_EQ(disconnect(), 1);
    EXPECT_EQ(isConnected(), 0);

    // One value feeds both getters: in x99 the first character is the letter and the last two are
    // the medium. Each buffer has one byte more for the terminator.
    setMode("_MEDIA_", "x99");
    char media[3], letter[2];
    commMedia(media);
    hnxMedia(letter);
    EXPECT_STREQ(media, "99");
    EXPECT_STREQ(letter, "x");
    char text[10];
    // The text fills the buffer exactly: 2 bytes for TR, 2 for the Korean syllable, 1 blank, 2
    // digits and 2 for the last syllable make 9, and the terminator takes the tenth.
    EXPECT_EQ(errorMessage(-34, text, sizeof text), 9);
    EXPECT_EQ(std::string(text), ovp::Utf8ToCp949("TR의 10분"));

    dlclose(lib);
    EXPECT_FALSE(ovp::IsWindow(manager));
    sim.Stop();
    fs::remove_all(dir);
}

// The engine's road: load the library, connect, log in with HNX_Login and read the accounts, all
// through the exports, with the certificate kit beside the library.
TEST(VexaApiExports, LoginAndAccountGetters)
{
    vexa::test::LibraryCopy copy("vexaapi-exports-login");
    ASSERT_NO_FATAL_FAILURE(copy.SetUp());
    const auto& dir = copy.dir;
    SimBrokerServer& sim = copy.sim;
    SimLoginScript& login = copy.login;

    Recorder client;
    ASSERT_TRUE(client.Create("client"));
    std::vector<std::pair<std::string, std::string>> results;
    void* lib = dlopen((dir / "libVexaAPI.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto connect = Fn<decltype(&HNX_Connect)>(lib, "HNX_Connect");
    auto loginFn = Fn<decltype(&HNX_Login)>(lib, "HNX_Login");
    auto lastError = Fn<decltype(&HNX_GetLastError)>(lib, "HNX_GetLastError");
    auto count = Fn<decltype(&HNX_GetAccountListCount)>(lib, "HNX_GetAccountListCount");
    auto account = Fn<decltype(&HNX_GetAccountList)>(lib, "HNX_GetAccountList");
    auto name = Fn<decltype(&HNX_GetAccountName)>(lib, "HNX_GetAccountName");
    auto detail = Fn<decltype(&HNX_GetAcctDetailName)>(lib, "HNX_GetAcctDetailName");
    auto nickname = Fn<decltype(&HNX_GetAcctNickname)>(lib, "HNX_GetAcctNickname");
    auto serverName = Fn<decltype(&HNX_GetServerName)>(lib, "HNX_GetServerName");
    auto overFuture = Fn<decltype(&HNX_GetUseOverFuture)>(lib, "HNX_GetUseOverFuture");
    for (void* f : {(void*)connect, (void*)loginFn, (void*)lastError, (void*)count, (void*)account, (void*)name,
                    (void*)detail, (void*)nickname, (void*)serverName, (void*)overFuture})
        ASSERT_NE(f, nullptr);

    ASSERT_EQ(connect(client.handle(), "127.0.0.1", sim.requestPort(), 1024, 3000, -1), 1);
    // A result of 1 means that the login has begun; its outcome comes later as message 1029.
    ASSERT_EQ(loginFn(client.handle(), "demo0001", "demo1234", "certpw12", '0', 0), 1);
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (auto& m : client.got)
                if (m.msg == 1029)
                    return true;
            return false;
        },
        15s));
    for (auto& m : client.got) {
        if (m.msg == 1029) {
            EXPECT_EQ(m.data, "0000");
        }
    }
    EXPECT_TRUE(login.SignatureVerified());

    // The table of output sizes at their limits; texts come without their blanks.
    struct Case {
        const char* what;
        int size;
        int result;
        int error;  // the last error after a failure
    };
    char out[64];
    // An 11-digit number needs 12 bytes with its terminator. The failing size goes first so that
    // the last call leaves the number in out for the check after the loop.
    for (const Case& c : {Case{"number, 11", 11, 0, -20}, Case{"number, 12", 12, 1, 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(account(0, out, c.size), c.result);
        if (!c.result) {
            EXPECT_EQ(lastError(), c.error);
        }
    }
    EXPECT_STREQ(out, "55501012345");
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(account(3, out, 12), 0);
    EXPECT_EQ(lastError(), -12);
    // Here the limit follows a 40-byte field plus terminator and not the text: the name read back
    // takes 6 bytes, yet a size of 40 is refused.
    for (const Case& c : {Case{"name, 40", 40, 0, -20}, Case{"name, 41", 41, 1, 0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(name("55501012345", out, c.size), c.result);
        if (!c.result) {
            EXPECT_EQ(lastError(), c.error);
        }
    }
    EXPECT_EQ(ovp::Cp949ToUtf8(out), "홍길동");
    EXPECT_EQ(detail("55501099999", out, 41), 1);
    EXPECT_EQ(ovp::Cp949ToUtf8(out), "해외선물");
    EXPECT_EQ(nickname("55501077777", out, 41), 1);
    EXPECT_EQ(ovp::Cp949ToUtf8(out), "FX계좌");
    EXPECT_EQ(name("55501000000", out, 41), 0);
    serverName(out);
    // Unlike the account texts, the server name keeps its trailing blanks.
    EXPECT_EQ(std::string(out), "ovsim broker        ");
    EXPECT_EQ(overFuture(), 1);

    // The library goes first, because it was given the client window's handle and the window
    // should outlive it.
    dlclose(lib);
    client.Destroy();
}
