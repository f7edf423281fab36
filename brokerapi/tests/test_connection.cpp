// The two connections against ovsim's broker pair over loopback: connect, keep-alive, secure
// channel, disconnect notices, fragmentation as seen on the wire, fallbacks and port probing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "brokerapi/CCommGateWnd.h"
#include "brokerapi/base/HnxMessages.h"
#include "brokerapi/base/SessionInfo.h"
#include "brokerapi/connection/NameResolver.h"
#include "brokerapi/requests/CRequestCore.h"
#include "brokerapi/tests/PumpTestSupport.h"
#include "platform/clock/Clock.h"
#include "securechannel/CyphaneS.h"
#include "sim/broker/SimBrokerServer.h"

using namespace vexa;
using namespace std::chrono_literals;

namespace {

struct ConnectionMsg {
    ovp::UINT msg;
    ovp::WPARAM w;
    ovp::LPARAM l;
};

class ClientWindow : public ovp::Window {
public:
    std::vector<ConnectionMsg> got;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg != ovp::WM_CREATE && msg != ovp::WM_DESTROY)
            got.push_back({msg, w, l});
        return 0;
    }
};

using vexa::test::PumpUntil;

void PumpFor(std::chrono::milliseconds d)
{
    PumpUntil([] { return false; }, d);
}

class BrokerConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ =
            std::filesystem::temp_directory_path() / ("vexaapi-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        WriteIni("[API]\nPROBE_PORTS=0\n");
        ASSERT_TRUE(sim_.Start());
        const std::string ca = sim_.AuthorityPem();
        CY_Set_Trust_Anchor(ca.data(), int(ca.size()));
        ASSERT_TRUE(client_.Create("client"));
        manager_ = std::make_unique<CCommGateWnd>(dir_ / "VexaAPI.ini");
        ASSERT_TRUE(manager_->CreateManager());
    }
    void TearDown() override
    {
        manager_.reset();
        client_.Destroy();
        sim_.Stop();
        NameResolver::SetHostLookupForTesting({});
        std::filesystem::remove_all(dir_);
    }
    void WriteIni(const std::string& text) { std::ofstream(dir_ / "VexaAPI.ini") << text; }
    int ConnectToSim(int largest = -1)
    {
        return manager_->Connect(client_.handle(), "127.0.0.1", sim_.requestPort(), 1024, 3000, largest);
    }
    std::vector<ConnectionMsg> Of(ovp::UINT msg)
    {
        std::vector<ConnectionMsg> out;
        for (auto& m : client_.got)
            if (m.msg == msg)
                out.push_back(m);
        return out;
    }
    void BringUpSecureChannel()
    {
        handshakeId_ = manager_->StartSecureChannel(client_.handle(), "demo0001", "pw123456");
        ASSERT_GE(handshakeId_, 0);
        ASSERT_TRUE(PumpUntil([&] { return !Of(WM_HNX_SECURECHANNEL).empty(); }));
        ASSERT_EQ(Of(WM_HNX_SECURECHANNEL)[0].w, 0u);
        ASSERT_TRUE(manager_->requestConnection().secure().established());
    }

    std::filesystem::path dir_;
    SimBrokerServer sim_;
    ClientWindow client_;
    int handshakeId_ = -1;
    std::unique_ptr<CCommGateWnd> manager_;
};

bool HasFrame(const std::vector<SimFrame>& fs, int channel, char type)
{
    for (auto& f : fs)
        if (f.channel == channel && f.type == type)
            return true;
    return false;
}

TEST_F(BrokerConnection, ConnectOpensBothWithKeepAliveAndTheSecureChannelComesUp)
{
    ASSERT_EQ(ConnectToSim(), 1);
    EXPECT_EQ(manager_->IsConnected(), 1);
    EXPECT_EQ(Session().lastError, 0);
    EXPECT_EQ(manager_->trayState(), 0);
    EXPECT_EQ(Session().localAddressPadded, "127.000.000.001");
    ASSERT_TRUE(sim_.WaitFor([](auto& fs) { return HasFrame(fs, 0, 'A') && HasFrame(fs, 1, 'A'); }, 3s));
    for (const auto& f : sim_.Frames()) {
        if (f.type != 'A')
            continue;
        EXPECT_EQ(f.flags, 0x03);
        EXPECT_EQ(f.requestId, 0);
        EXPECT_EQ(f.payload, "IJ_|999;");
    }
    BringUpSecureChannel();
    EXPECT_TRUE(sim_.Established());
    // K, L and M went on the request connection with the handshake's request id.
    std::string steps;
    for (const auto& f : sim_.Frames())
        if (f.channel == 0 && f.type != 'A' && f.type != 'Y') {
            steps += f.type;
            EXPECT_EQ(f.requestId, handshakeId_);
        }
    EXPECT_EQ(steps, "KLM");
    // The handshake holds its own request slot, so no request can share its id.
    const RequestSlot& hs = manager_->requests().requestSlots()[handshakeId_];
    EXPECT_EQ(hs.state, RequestSlot::kSent);
    EXPECT_EQ(hs.window, client_.handle());
    EXPECT_EQ(hs.timeoutSeconds, 10);
    // The login chain's public key follows as a 'Y' frame ending in 0x03.
    const std::uint8_t key[] = {'K', 'E', 'Y', 0x00, 0x7F};
    const int keyId = manager_->SendPublicKeyPacket(client_.handle(), key);
    ASSERT_GE(keyId, 0);
    EXPECT_NE(keyId, handshakeId_);
    ASSERT_TRUE(sim_.WaitFor([](auto& fs) { return HasFrame(fs, 0, 'Y'); }, 3s));
    for (const auto& f : sim_.Frames())
        if (f.type == 'Y') {
            EXPECT_EQ(f.payload, std::string("KEY\x00\x7F\x03", 6));
            EXPECT_EQ(f.requestId, keyId);
        }
    // The caller saw exactly the handshake's result, nothing else.
    ASSERT_EQ(client_.got.size(), 1u);
    EXPECT_EQ(client_.got[0].msg, WM_HNX_SECURECHANNEL);
    EXPECT_EQ(client_.got[0].l, 0);
}

TEST_F(BrokerConnection, ThePublicKeyPacketHoldsASlotSoTheServersAnswerReachesTheCaller)
{
    ASSERT_EQ(ConnectToSim(), 1);
    const std::uint8_t key[] = {'P', 'U', 'B', 0x01};
    const int id = manager_->SendPublicKeyPacket(client_.handle(), key);
    ASSERT_GE(id, 0);
    const RequestSlot& slot = manager_->requests().requestSlots()[id];
    EXPECT_EQ(slot.state, RequestSlot::kSent);
    EXPECT_EQ(slot.timeoutSeconds, 100);
    ASSERT_TRUE(sim_.WaitFor([](auto& fs) { return HasFrame(fs, 0, 'Y'); }, 3s));
    // The server's answer under the packet's id: data in one frame, then the end.
    std::string head(16, ' ');
    head.replace(1, 5, "c0001");
    head[6] = 'T';
    head[7] = ' ';
    head[8] = head[9] = '\0';
    head.replace(10, 6, "######");
    sim_.SendFrame(0, 0x03, std::uint8_t(id), 'E', head + "key accepted");
    sim_.SendFrame(0, 0x03, std::uint8_t(id), 'F', "");
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& m : client_.got)
            if (m.msg == 1027 && m.w == 4)
                return true;
        return false;
    }));
    std::vector<ConnectionMsg> replies;
    for (auto& m : client_.got)
        if (m.msg == 1027)
            replies.push_back(m);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].w, 1u);
    const auto& b = *reinterpret_cast<const TrReplyBlock*>(replies[0].l);
    EXPECT_EQ(std::string(b.data, std::size_t(b.dataLength)), "key accepted");
    EXPECT_EQ(int(replies[1].l), id);
    manager_->requests().ReleaseRequestData(id);
    // Without a socket the packet fails and its slot is free again.
    manager_->Disconnect();
    EXPECT_EQ(manager_->SendPublicKeyPacket(client_.handle(), key), -14);
    EXPECT_EQ(manager_->requests().requestSlots().busyCount(), 0);
    EXPECT_EQ(manager_->StartSecureChannel(client_.handle(), "demo0001", "pw123456"), -14);
    EXPECT_EQ(manager_->requests().requestSlots().busyCount(), 0);
}

TEST_F(BrokerConnection, LostConnectionGivesExactlyOneDisconnect)
{
    struct Case {
        const char* name;
        int channel;
        std::function<void(SimBrokerServer&)> act;
        const char* log;
    };
    const Case cases[] = {
        {"server closes real time", 1, [](SimBrokerServer& s) { s.CloseChannel(1); }, "VexaAPI: Socket Close Event"},
        {"bad start byte on real time", 1,
         [](SimBrokerServer& s) {
             s.SendRaw(1, std::string("\x05\x00\x03\x03\x00"
                                      "D\x03",
                                      7));
         },
         "VexaAPI: connection 1: a malformed frame was refused"},
        {"bad end byte on request", 0,
         [](SimBrokerServer& s) {
             s.SendRaw(0, std::string("\x02\x00\x03\x03\x00"
                                      "P\x07",
                                      7));
         },
         "VexaAPI: connection 0: a malformed frame was refused"},
    };
    std::size_t round = 0;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        client_.got.clear();
        ASSERT_EQ(ConnectToSim(), 1);
        // This round's real-time connection has spoken, so ovsim knows its role.
        ++round;
        ASSERT_TRUE(sim_.WaitFor(
            [&](auto& fs) {
                std::size_t n = 0;
                for (auto& f : fs)
                    n += f.channel == 1 && f.type == 'A';
                return n >= round;
            },
            3s));
        ::testing::internal::CaptureStderr();
        tc.act(sim_);
        const bool told = PumpUntil([&] { return !Of(1024 + kOffsetDisconnect).empty(); });
        PumpFor(300ms);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(told);
        EXPECT_NE(log.find(tc.log), std::string::npos) << log;
        auto notices = Of(1024 + kOffsetDisconnect);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].w, ovp::WPARAM(tc.channel));
        EXPECT_EQ(notices[0].l, 0);
        EXPECT_EQ(manager_->IsConnected(), 0);
        EXPECT_EQ(manager_->trayState(), 1);
        manager_->Disconnect();
        sim_.CloseChannel(0);
        sim_.CloseChannel(1);
        PumpFor(50ms);
    }
}

TEST(BrokerKeepAlive, RealTimeFramesReachTheRealTimePath)
{
    SimBrokerServer sim(SimBrokerOptions{.keepAliveMs = 20});
    ASSERT_TRUE(sim.Start());
    const auto dir = std::filesystem::temp_directory_path() / ("vexaapi-ka-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
    {
        // Made before the manager and so gone after it: its socket thread may be in the sink,
        // holding a copy of it, until the manager's end stops that thread.
        std::mutex mu;
        std::vector<Bytes> got;
        CCommGateWnd manager(dir / "VexaAPI.ini");
        ASSERT_TRUE(manager.CreateManager());
        manager.realTimeConnection().SetRealTimeSink([&](ByteView inner) {
            std::lock_guard lock(mu);
            got.emplace_back(inner.begin(), inner.end());
        });
        ASSERT_EQ(manager.Connect(ovp::Hwnd{}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1), 1);
        ASSERT_TRUE(PumpUntil([&] {
            std::lock_guard lock(mu);
            return !got.empty();
        }));
        std::lock_guard lock(mu);
        // Received on the socket thread with the received-copy bit set, the record untouched.
        EXPECT_EQ(got[0], Bytes({0x00, 0x0D, 0x83, 0x00, 'D', 0x00, 0x06, 'I', 'J', '_', '9', '9', '9', 0x00, 0x00}));
        manager.realTimeConnection().SetRealTimeSink({});
    }
    std::filesystem::remove_all(dir);
}

// A connection that stays open but goes silent is noticed within the silence limit and reported
// as a lost one, exactly once: the real-time connection without the server's keep-alive feed (or
// with the whole server frozen), the request connection with a request left unanswered. While the
// keep-alive flows and requests are answered, nothing happens.
TEST(BrokerSilence, SilentConnectionsAreReportedLost)
{
    const auto dir = std::filesystem::temp_directory_path() / ("vexaapi-silence-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\nSILENCE_LIMIT_MS=400\n";
    struct Case {
        const char* what;
        int keepAliveMs;
        bool unansweredRequest;
        bool frozen;
        int lostChannel;  // -1: none
    } cases[] = {
        {"keep-alive flows", 50, false, false, -1},
        {"real time silent", 0, false, false, 1},
        {"request unanswered", 50, true, false, 0},
        {"server frozen whole", 50, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimBrokerServer sim(SimBrokerOptions{.keepAliveMs = c.keepAliveMs});
        ASSERT_TRUE(sim.Start());
        ClientWindow client;
        ASSERT_TRUE(client.Create("client"));
        {
            CCommGateWnd manager(dir / "VexaAPI.ini");
            ASSERT_TRUE(manager.CreateManager());
            ASSERT_EQ(manager.Connect(client.handle(), "127.0.0.1", sim.requestPort(), 1024, 3000, -1), 1);
            if (c.unansweredRequest) {
                sim.SetDropIncoming(true);
                const Bytes payload(40, 'r');
                ASSERT_EQ(manager.requestConnection().SendTR(wire::kFragmentLast, 7, 'E', payload), 7);
            }
            if (c.frozen)
                sim.Freeze();
            auto lost = [&] {
                std::vector<ConnectionMsg> out;
                for (auto& m : client.got)
                    if (m.msg == 1024 + kOffsetDisconnect)
                        out.push_back(m);
                return out;
            };
            PumpUntil([&] { return !lost().empty(); }, 1500ms);
            PumpFor(200ms);
            const auto notices = lost();
            if (c.lostChannel < 0) {
                EXPECT_TRUE(notices.empty());
                EXPECT_EQ(manager.IsConnected(), 1);
            } else {
                ASSERT_EQ(notices.size(), 1u);
                EXPECT_EQ(notices[0].w, ovp::WPARAM(c.lostChannel));
                EXPECT_EQ(manager.IsConnected(), 0);
            }
        }
        client.Destroy();
        sim.Stop();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(BrokerConnection, ReconnectAndDisconnectPostNoNotice)
{
    ASSERT_EQ(ConnectToSim(), 1);
    ASSERT_EQ(ConnectToSim(), 1);  // closes both first, silently
    EXPECT_EQ(manager_->Disconnect(), 1);
    PumpFor(300ms);
    EXPECT_TRUE(Of(1024 + kOffsetDisconnect).empty());
    EXPECT_EQ(manager_->IsConnected(), 0);
}

TEST_F(BrokerConnection, TheSessionPacketGoesOnBothConnectionsAsOneFrameEach)
{
    ASSERT_EQ(ConnectToSim(), 1);
    const std::string packet = "S123456demo0001" + std::string(40, 'x');
    ASSERT_EQ(
        manager_->SendSessionPacket(ByteView(reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size())), 0);
    ASSERT_TRUE(sim_.WaitFor([](auto& fs) { return HasFrame(fs, 0, 'O') && HasFrame(fs, 1, 'O'); }, 3s));
    int seen[2] = {0, 0};
    for (auto& f : sim_.Frames()) {
        if (f.type != 'O')
            continue;
        ++seen[f.channel];
        EXPECT_EQ(f.flags, 0x03);
        EXPECT_EQ(f.requestId, 0);
        EXPECT_EQ(f.wirePayload, packet);
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 1);
}

TEST_F(BrokerConnection, FragmentsArriveAsTheTableSays)
{
    struct Case {
        const char* name;
        int largest;
        std::uint8_t flags;
        std::size_t n;
        std::vector<std::pair<std::uint8_t, std::size_t>> frames;
    };
    const Case cases[] = {
        {"P=3070 fits", -1, 0x00, 3065, {{0x03, 3065}}},
        {"P=3070 one over", -1, 0x00, 3066, {{0x01, 3065}, {0x03, 1}}},
        {"P=3070 two pieces", -1, 0x00, 6130, {{0x01, 3065}, {0x02, 3065}, {0x03, 0}}},
        {"P=512 compressed", 512, 0x20, 1100, {{0x21, 0}, {0x02, 507}, {0x03, 86}}},
    };
    std::uint8_t id = 20;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ASSERT_EQ(ConnectToSim(tc.largest), 1);
        std::string payload(tc.n, '\0');
        for (std::size_t i = 0; i < tc.n; ++i)
            payload[i] = char('a' + i % 26);
        ++id;
        ASSERT_EQ(manager_->SendTR(tc.flags, id,
                                   ByteView(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size())),
                  id);
        ASSERT_TRUE(sim_.WaitFor(
            [&](auto& fs) {
                for (auto& f : fs)
                    if (f.requestId == id && (f.flags & 7) == 3)
                        return true;
                return false;
            },
            3s));
        std::vector<SimFrame> got;
        for (auto& f : sim_.Frames())
            if (f.channel == 0 && f.type == 'E' && f.requestId == id)
                got.push_back(f);
        ASSERT_EQ(got.size(), tc.frames.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].flags, tc.frames[i].first) << i;
            if (!(got[i].flags & 0x20)) {
                EXPECT_EQ(got[i].wirePayload.size(), tc.frames[i].second) << i;
            }
        }
        if (tc.flags & 0x20) {
            EXPECT_EQ(got[0].payload, payload.substr(0, 507));  // compressed first piece
        }
        std::string joined;
        for (auto& m : sim_.Messages())
            if (m.requestId == id && m.type == 'E')
                joined = m.payload;
        EXPECT_EQ(joined, payload);
    }
}

TEST_F(BrokerConnection, EncryptFlaggedRequestGoesAsOneEncryptedFrame)
{
    ASSERT_EQ(ConnectToSim(512), 1);
    std::mt19937 rng(5);
    std::string secret(560, '\0');
    for (auto& c : secret)
        c = char(rng());
    auto view = ByteView(reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size());
    // Before the secure session exists the request fails and nothing is sent.
    EXPECT_EQ(manager_->SendTR(0x10, 9, view), -17);
    BringUpSecureChannel();
    ASSERT_EQ(manager_->SendTR(0x10, 9, view), 9);
    ASSERT_TRUE(sim_.WaitFor([](auto& fs) { return HasFrame(fs, 0, 'E'); }, 3s));
    std::vector<SimFrame> got;
    for (auto& f : sim_.Frames())
        if (f.type == 'E')
            got.push_back(f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].flags, 0x13);
    EXPECT_FALSE(got[0].decodeFailed);
    EXPECT_EQ(got[0].payload, secret);
    const std::string wire = sim_.RawBytes(0);
    for (std::size_t i = 0; i + 6 <= secret.size(); ++i)
        ASSERT_EQ(wire.find(secret.substr(i, 6)), std::string::npos) << "plaintext at " << i;
}

TEST_F(BrokerConnection, ReplyFramesReachTheManagerDecoded)
{
    std::vector<Bytes> replies;
    manager_->replySink = [&](ByteView inner) { replies.emplace_back(inner.begin(), inner.end()); };
    ASSERT_EQ(ConnectToSim(), 1);
    BringUpSecureChannel();
    sim_.SendFrame(0, 0x23, 5, 'E', std::string(6000, 'a'));  // would overflow its 5120 bytes: dropped
    sim_.SendFrame(0, 0x33, 6, 'E', "encrypted then compressed");
    // Two frames in one piece of the stream.
    sim_.SendRaw(0, std::string("\x02\x00\x05\x03\x07Pok\x03\x02\x00\x03\x03\x07"
                                "F\x03",
                                16));
    ASSERT_TRUE(PumpUntil([&] { return replies.size() >= 3; }));
    PumpFor(100ms);
    ASSERT_EQ(replies.size(), 3u);
    const std::string plain = "encrypted then compressed";
    Bytes expected = {0x00, std::uint8_t(plain.size() + 3), 0xB3, 6, 'E'};
    expected.insert(expected.end(), plain.begin(), plain.end());
    EXPECT_EQ(replies[0], expected);
    EXPECT_EQ(replies[1], Bytes({0x00, 0x05, 0x83, 7, 'P', 'o', 'k'}));
    EXPECT_EQ(replies[2], Bytes({0x00, 0x03, 0x83, 7, 'F'}));
    EXPECT_EQ(manager_->IsConnected(), 1);  // a dropped frame is no reason to close
    manager_->replySink = nullptr;
}

TEST_F(BrokerConnection, FallbackHostsAndAddressesInOrder)
{
    // Hosts resolve to loopback addresses nobody listens on (refused: the connect times out, which
    // moves on to the next host) or not at all (which skips to the addresses).
    NameResolver::SetHostLookupForTesting([](std::string_view host) -> std::optional<std::string> {
        if (host == "fb2.test")
            return std::nullopt;
        return std::string("127.0.0.2");
    });
    WriteIni("[API]\nPROBE_PORTS=0\n[HOSTS]\nPRIMARY=primary.test\nFALLBACK_HOSTS=fb1.test,fb2.test,fb3.test\n"
             "FALLBACK_ADDRESSES=127.0.0.3,127.0.0.1\n");
    struct Case {
        std::int64_t tick;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {1, {"primary.test", "fb1.test", "fb2.test", "127.0.0.3", "127.0.0.1"}},  // odd: first, second
        {2, {"primary.test", "fb1.test", "fb2.test", "127.0.0.1"}},               // even: second first
    };
    for (const auto& tc : cases) {
        ovp::ManualClock clock(tc.tick);
        ovp::SetClockForTesting(&clock);
        std::vector<std::string> tried;
        manager_->attemptObserver = [&](const std::string& n) { tried.push_back(n); };
        const int ok = manager_->Connect(client_.handle(), "broker.example", sim_.requestPort(), 1024, 300, -1);
        ovp::SetClockForTesting(nullptr);
        EXPECT_EQ(ok, 1);
        manager_->attemptObserver = nullptr;
        EXPECT_EQ(tried, tc.order);
        manager_->Disconnect();
    }
    // Everything refused: the last failure is the result.
    WriteIni(
        "[API]\nPROBE_PORTS=0\n[HOSTS]\nPRIMARY=primary.test\nFALLBACK_HOSTS=fb1.test\nFALLBACK_ADDRESSES=127.0.0.3\n");
    EXPECT_EQ(manager_->Connect(client_.handle(), "broker.example", sim_.requestPort(), 1024, 200, -1), 0);
    EXPECT_EQ(Session().lastError, -4);
    EXPECT_EQ(manager_->trayState(), 1);
}

TEST_F(BrokerConnection, ProbedPortReplacesTheCallersPort)
{
    SimBrokerServer refused(SimBrokerOptions{.refuse = true});
    ASSERT_TRUE(refused.Start());
    const int closed = refused.requestPort();
    // The broker answers on a probed port; the caller's port is wrong.
    WriteIni("[API]\nPROBE_PORTS=" + std::to_string(closed) + "," + std::to_string(sim_.requestPort()) + "\n");
    EXPECT_EQ(manager_->Connect(client_.handle(), "127.0.0.1", closed, 1024, 2000, -1), 1);
    manager_->Disconnect();
    // No probed port answers: the caller's port is used.
    WriteIni("[API]\nPROBE_PORTS=" + std::to_string(closed) + "\n");
    EXPECT_EQ(manager_->Connect(client_.handle(), "127.0.0.1", sim_.requestPort(), 1024, 2000, -1), 1);
    manager_->Disconnect();
    // A dotted name with a part above 255 does not resolve.
    EXPECT_EQ(manager_->Connect(client_.handle(), "127.0.0.256", sim_.requestPort(), 1024, 300, -1), 0);
    EXPECT_EQ(Session().lastError, -3);
}

// Waits (up to 10 s) until cond holds, from a thread that serves no loop.
template <class Cond>
bool WaitFor(Cond cond)
{
    for (auto until = std::chrono::steady_clock::now() + 10s; !cond() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    return cond();
}

// Drives a manager's thread from its own message loop: kConnect runs connect, kLeave ends the loop.
class LoopDriver : public ovp::Window {
public:
    static constexpr ovp::UINT kConnect = ovp::WM_APP + 1, kLeave = ovp::WM_APP + 2;
    std::function<void()> connect;

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM w, ovp::LPARAM l) override
    {
        if (msg == kConnect)
            connect();
        if (msg == kLeave)
            ovp::PostQuitMessage(0);
        return Window::WindowProc(msg, w, l);
    }
};

// A manager whose thread waits in its own message loop reads the request connection itself; when
// that thread leaves its loop for good, the socket thread reads again: replies keep coming in order
// on either side of the hand-over, and a broken stream afterwards still gives exactly one notice.
TEST(BrokerManagerThread, ReadsTheRequestConnectionInItsLoopAndHandsItBackWhenItLeaves)
{
    SimBrokerServer sim;
    ASSERT_TRUE(sim.Start());
    const auto dir = std::filesystem::temp_directory_path() / ("vexaapi-loop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
    std::atomic<int> replies{0};
    std::atomic<bool> connected{false}, handedOver{false}, notified{false};
    std::vector<Bytes> seen;  // the manager's thread only, read after join
    std::size_t notices = 0;
    std::thread owner([&] {
        ClientWindow client;
        ASSERT_TRUE(client.Create("client"));
        CCommGateWnd manager(dir / "VexaAPI.ini");
        ASSERT_TRUE(manager.CreateManager());
        manager.replySink = [&](ByteView inner) {
            seen.emplace_back(inner.begin(), inner.end());
            replies.fetch_add(1);
        };
        LoopDriver driver;
        driver.connect = [&] {
            connected = manager.Connect(client.handle(), "127.0.0.1", sim.requestPort(), 1024, 3000, -1) == 1;
        };
        ASSERT_TRUE(driver.Create("driver"));
        ovp::PostMessage(driver.handle(), LoopDriver::kConnect);
        ovp::RunMessageLoop();  // connects, then serves until kLeave
        handedOver = true;
        vexa::test::PumpUntil([&] { return replies.load() >= 2; });
        vexa::test::PumpUntil([&] {
            for (auto& m : client.got)
                notified = notified || m.msg == 1024 + kOffsetDisconnect;
            return notified.load();
        });
        vexa::test::PumpUntil([] { return false; }, 200ms);
        for (auto& m : client.got)
            notices += m.msg == 1024 + kOffsetDisconnect;
        manager.Disconnect();
        driver.Destroy();
        client.Destroy();
    });
    EXPECT_TRUE(WaitFor([&] { return connected.load(); }));
    // The client's connect returns before the server has accepted: bytes sent earlier go nowhere.
    EXPECT_TRUE(WaitFor([&] { return sim.Connections(0) > 0; }));
    sim.SendRaw(0, std::string("\x02\x00\x05\x03\x07Pok\x03", 9));
    EXPECT_TRUE(WaitFor([&] { return replies.load() >= 1; }));
    const ovp::Hwnd driver = ovp::FindWindow({}, "driver");
    ovp::PostMessage(driver, LoopDriver::kLeave);
    EXPECT_TRUE(WaitFor([&] { return handedOver.load(); }));
    sim.SendRaw(0, std::string("\x02\x00\x03\x03\x07"
                               "F\x03",
                               7));
    EXPECT_TRUE(WaitFor([&] { return replies.load() >= 2; }));
    sim.SendRaw(0, std::string("\x02\x00\x03\x03\x00"
                               "P\x07",
                               7));  // a bad end byte: the stream is broken
    EXPECT_TRUE(WaitFor([&] { return notified.load(); }));
    owner.join();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Bytes({0x00, 0x05, 0x83, 7, 'P', 'o', 'k'}));
    EXPECT_EQ(seen[1], Bytes({0x00, 0x03, 0x83, 7, 'F'}));
    EXPECT_EQ(notices, 1u);
    sim.Stop();
    std::filesystem::remove_all(dir);
}

// The real-time connection likewise: while the manager's thread waits in its loop it reads the
// records itself (they reach windows on that thread by a direct call, with no hand-off between two
// threads for each); once it leaves its loop for good, the socket thread reads them again.
TEST(BrokerManagerThread, ReadsTheRealTimeConnectionInItsLoopAndHandsItBackWhenItLeaves)
{
    SimBrokerServer sim(SimBrokerOptions{.keepAliveMs = 20});  // a 'D' frame every 20 ms
    ASSERT_TRUE(sim.Start());
    const auto dir = std::filesystem::temp_directory_path() / ("vexaapi-rtloop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n";
    std::mutex mu;
    std::vector<std::thread::id> readers;  // the thread of each frame received
    std::thread::id ownerId;
    std::atomic<bool> connected{false}, handedOver{false};
    auto framesSince = [&](std::size_t from, std::thread::id reader, bool same) {
        std::lock_guard lock(mu);
        std::size_t n = 0;
        for (std::size_t i = from; i < readers.size(); ++i)
            n += (readers[i] == reader) == same;
        return n;
    };
    auto count = [&] {
        std::lock_guard lock(mu);
        return readers.size();
    };
    std::thread owner([&] {
        ownerId = std::this_thread::get_id();
        CCommGateWnd manager(dir / "VexaAPI.ini");
        ASSERT_TRUE(manager.CreateManager());
        manager.realTimeConnection().SetRealTimeSink([&](ByteView) {
            std::lock_guard lock(mu);
            readers.push_back(std::this_thread::get_id());
        });
        LoopDriver driver;
        driver.connect = [&] {
            connected = manager.Connect(ovp::Hwnd{}, "127.0.0.1", sim.requestPort(), 1024, 3000, -1) == 1;
        };
        ASSERT_TRUE(driver.Create("rt driver"));
        ovp::PostMessage(driver.handle(), LoopDriver::kConnect);
        ovp::RunMessageLoop();  // connects, then serves until kLeave
        const std::size_t before = count();
        handedOver = true;
        // Outside any loop now: the frames keep coming, read by another thread.
        vexa::test::PumpUntil([&] { return count() >= before + 3; }, 10s);
        manager.realTimeConnection().SetRealTimeSink({});
        manager.Disconnect();
        driver.Destroy();
    });
    EXPECT_TRUE(WaitFor([&] { return connected.load(); }));
    EXPECT_TRUE(WaitFor([&] { return count() >= 3; }));
    EXPECT_EQ(framesSince(0, ownerId, false), 0u) << "a frame was read off the manager's thread in its loop";
    const std::size_t inLoop = count();
    ovp::PostMessage(ovp::FindWindow({}, "rt driver"), LoopDriver::kLeave);
    EXPECT_TRUE(WaitFor([&] { return handedOver.load(); }));
    owner.join();
    // The frames that came after the hand-over (the last ones) were read by the socket thread.
    EXPECT_GE(count(), inLoop + 3);
    EXPECT_GE(framesSince(count() - 3, ownerId, false), 3u);
    sim.Stop();
    std::filesystem::remove_all(dir);
}

TEST(NameResolver, DottedNamesAreStrict)
{
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1", "127.0.0.1"}, {"10.020.3.4", "10.20.3.4"}, {"1.2.3.256", nullptr}, {"1.2.3", nullptr},
        {"1.2.3.4.5", nullptr},     {"1..3.4", nullptr},         {"1.2.3.4x", nullptr},
    };
    for (const auto& [in, out] : cases) {
        auto r = NameResolver::ParseDotted(in);
        if (out) {
            ASSERT_TRUE(r) << in;
            EXPECT_EQ(*r, out);
        } else {
            EXPECT_FALSE(r) << in;
        }
    }
}

// The broker's resolver module does not exist here: without it, and with a file of its name that
// is no library, host names go to the system resolver.
TEST(NameResolver, WithoutTheResolverModuleTheSystemAnswers)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vexaapi-resolver-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    NameResolver::SetHostLookupForTesting({});
    EXPECT_EQ(NameResolver::Resolve("localhost", dir.string()), "127.0.0.1");
    std::ofstream(dir / "libVoDorEzi.so") << "not a library";
    EXPECT_EQ(NameResolver::Resolve("localhost", dir.string()), "127.0.0.1");
    fs::remove_all(dir);
}

}  // namespace
