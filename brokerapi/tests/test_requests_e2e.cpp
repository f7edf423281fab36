// Requests, replies and real-time feeds end to end: the library's manager and connections
// against ovsim's broker pair over loopback, with ovsim answering from its fixture files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "BrokerE2eSupport.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/testing/ScriptedDialogService.h"

using namespace vexa;
using namespace vexa::test;
using namespace std::chrono_literals;

// Tests whose assertions rest on values only a preset session gives, so they keep it: the order's
// kind header and signature (the account's product code "P01", the address "010002003004", a
// fixed signature), and the exact set of real-time registrations (a real login registers the
// notice, duplicate-login and account feeds besides the test's own).
class PresetSession : public BrokerRequests {
protected:
    bool LogsIn() const override { return false; }
};

TEST_F(PresetSession, ANewOrderArrivesConvertedEncryptedAndSignedAndItsReplyComesBackWhole)
{
    BringUpSecureChannel();
    LoadTrInfo();
    ASSERT_NE(core_->trInfo().Find("CSPAT00600"), nullptr);
    const std::size_t framesBefore = sim_.Frames().size();

    // The engine's 84-byte new-order block: account (20), password (8), stock (12), quantity (16),
    // price (13), and the codes that follow.
    std::string in = std::string("55501012345") + std::string(9, ' ') + "pass0000" + "A005930     " +
                     "0000000000000010" + "0000071500.00" + "2" + "00" + "000" + "        " + "0";
    ASSERT_EQ(in.size(), 84u);
    const int id = core_->Request(caller.handle(), "CSPAT00600", in.data(), int(in.size()), 0, nullptr, 30);
    ASSERT_GE(id, 0);

    ASSERT_TRUE(sim_.WaitFor([&](auto& fs) { return fs.size() > framesBefore; }, 3s));
    const auto frames = sim_.Frames();
    std::vector<SimFrame> orderFrames;
    for (std::size_t i = framesBefore; i < frames.size(); ++i)
        if (frames[i].channel == 0)
            orderFrames.push_back(frames[i]);
    ASSERT_EQ(orderFrames.size(), 1u);  // one frame, whatever its size
    const SimFrame& f = orderFrames[0];
    EXPECT_EQ(f.type, 'E');
    EXPECT_EQ(f.requestId, id);
    EXPECT_EQ(f.flags, 0x13);  // encrypted, a message in one frame
    EXPECT_FALSE(f.decodeFailed);
    EXPECT_EQ(f.wirePayload.find("A005930"), std::string::npos);  // nothing of the order in clear

    const SimTrRequest r = SimTrRequest::Parse(f.payload);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.signMarker, 0x08);
    EXPECT_EQ(r.code, "CSPAT00601");
    EXPECT_EQ(r.kind, 'B');
    ASSERT_EQ(r.kindHeader.size(), 154u);
    EXPECT_EQ(r.kindHeader.substr(0, 1), "s");
    EXPECT_EQ(r.kindHeader.substr(2, 6), "SC6XYZ");
    EXPECT_EQ(r.kindHeader.substr(13, 7), "0000000");  // the first header that takes a sequence
    EXPECT_EQ(r.kindHeader.substr(20, 8), "demo0001");
    EXPECT_EQ(r.kindHeader.substr(28, 12), "010002003004");
    EXPECT_EQ(r.kindHeader.substr(44, 10), "CSPAT00601");
    EXPECT_EQ(r.kindHeader.substr(54, 3), "P01");
    EXPECT_EQ(r.kindHeader.substr(86, 2), "41");
    ASSERT_EQ(r.body.size(), 188u + 128u);
    const std::string block = r.body.substr(0, 188);
    EXPECT_EQ(block.substr(0, 5), "00001");
    EXPECT_EQ(block.substr(5, 20), in.substr(0, 20));
    EXPECT_EQ(block.substr(81, 2), "41");
    EXPECT_EQ(block.substr(124), std::string(64, '0'));
    EXPECT_EQ(r.body.substr(188), std::string(128, '\x5C'));

    // ovsim answers with a message, then the data in three compressed fragments, then the end.
    ASSERT_TRUE(PumpUntil([&] { return !Of(1027, HNX_REPLY_RELEASE).empty(); }));
    auto message = Of(1027, HNX_REPLY_MESSAGE);
    ASSERT_EQ(message.size(), 1u);
    const auto& m = *reinterpret_cast<const TrMessageBlock*>(message[0].l);
    EXPECT_EQ(std::string(m.code), "00039");
    core_->ReleaseMessageData(&m);
    auto data = Of(1027, HNX_REPLY_DATA);
    ASSERT_EQ(data.size(), 1u);
    const auto& b = *reinterpret_cast<const TrReplyBlock*>(data[0].l);
    std::string want;
    for (int i = 0; i < 40; ++i)
        want += "0000012345093015123";
    EXPECT_EQ(std::string(b.data, std::size_t(b.dataLength)), want);
    EXPECT_EQ(std::string(b.trCode), "CSPAT00600");
    auto release = Of(1027, HNX_REPLY_RELEASE);
    EXPECT_EQ(int(release[0].l), id);
    core_->ReleaseRequestData(id);
    EXPECT_EQ(core_->requestSlots().busyCount(), 0);
}

TEST_F(BrokerRequests, ASystemErrorEndsTheRequestAndALateFrameForItIsDropped)
{
    LoadTrInfo();
    const int id = core_->Request(caller.handle(), "t1102", "005930", 6, 0, nullptr, 30);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(PumpUntil([&] { return !Of(1027, HNX_REPLY_SYSERROR).empty(); }));
    const auto& q = *reinterpret_cast<const TrMessageBlock*>(Of(1027, HNX_REPLY_SYSERROR)[0].l);
    EXPECT_EQ(std::string(q.code), "01222");
    EXPECT_EQ(int(q.systemError), 1);
    core_->ReleaseMessageData(&q);
    EXPECT_EQ(core_->requestSlots()[id].state, RequestSlot::kFree);

    std::string late(16, ' ');
    late.replace(1, 5, "t1102");
    late[6] = 'T';
    late[7] = 'C';
    late[8] = 0;
    late[9] = 0;
    late.replace(10, 6, "######");
    sim_.SendFrame(0, 0x03, std::uint8_t(id), 'E', late + "late data");
    // A quote request after it still comes back, so the late frame had its chance to arrive.
    const int next = core_->Request(caller.handle(), "t1101", "005930", 6, 0, nullptr, 30);
    ASSERT_GE(next, 0);
    ASSERT_TRUE(PumpUntil([&] { return !Of(1027, HNX_REPLY_RELEASE).empty(); }));
    auto data = Of(1027, HNX_REPLY_DATA);
    ASSERT_EQ(data.size(), 1u);
    const auto& b = *reinterpret_cast<const TrReplyBlock*>(data[0].l);
    EXPECT_EQ(int(b.requestId), next);
    EXPECT_EQ(std::string(b.blockName), "t1101OutBlock   ");
    core_->ReleaseRequestData(next);
}

TEST_F(PresetSession, RealTimeRegistrationsAndRecordsReachExactlyTheMatchingWindows)
{
    auto texts = [&](char type) {
        std::vector<std::string> out;
        for (auto& m : sim_.Messages())
            if (m.channel == 1 && m.type == type && m.payload != "IJ_|999;")
                out.push_back(m.payload);
        return out;
    };
    ASSERT_EQ(feed_->AdviseRealData(caller.handle(), "S3_", "005930", 6), 1);
    ASSERT_EQ(feed_->AdviseRealData(second.handle(), "S3_", "005930", 6), 1);
    ASSERT_EQ(feed_->AdviseRealData(third.handle(), "S3_", "00****", 6), 1);
    ASSERT_TRUE(sim_.WaitFor([&](auto&) { return texts('A').size() == 2; }, 3s));
    EXPECT_EQ(texts('A'), (std::vector<std::string>{"S3_|005930;", "S3_|00****;"}));

    // One 'D' frame with three records: two for 005930, one for 035720.
    sim_.SendFrame(
        1, 0x23, 0, 'D',
        SimBrokerScript::Records({{"S3_", "005930", "rec1"}, {"S3_", "035720", "rec2"}, {"S3_", "000660", "rec3"}}));
    ASSERT_TRUE(PumpUntil([&] { return Of(1028, -1, &third).size() == 2; }));
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(Of(1028, -1, &caller).size(), 1u);
    EXPECT_EQ(Of(1028, -1, &second).size(), 1u);
    EXPECT_EQ(Of(1028, -1, &third).size(), 2u);  // 005930 and 000660 start with "00"

    // Unadvising one of two windows sends nothing; the second sends the unregistration.
    ASSERT_EQ(feed_->UnadviseRealData(caller.handle(), "S3_", "005930", 6), 1);
    ASSERT_EQ(feed_->UnadviseRealData(second.handle(), "S3_", "005930", 6), 1);
    ASSERT_TRUE(sim_.WaitFor([&](auto&) { return !texts('B').empty(); }, 3s));
    EXPECT_EQ(texts('B'), (std::vector<std::string>{"S3_|005930;"}));
    // The server records a frame before its script handles it.
    const std::set<std::pair<std::string, std::string>> left{{"S3_", "00****"}};
    EXPECT_TRUE(sim_.WaitFor([&](auto&) { return script_->Registered() == left; }, 3s));
    EXPECT_EQ(script_->Registered(), left);
}

TEST_F(PresetSession, TheScriptedFeedPushesRegisteredRecords)
{
    ASSERT_EQ(feed_->AdviseRealData(caller.handle(), "S3_", "005930000660", 6), 1);
    ASSERT_TRUE(PumpUntil([&] { return script_->Registered().size() == 2; }));
    ASSERT_TRUE(script_->PushFeed(true));
    ASSERT_TRUE(PumpUntil([&] { return Of(1028).size() == 2; }));
}

// The same user ID logging in elsewhere: ovsim pushes an "EXT" or "LOC" record to the manager's
// own registration, and the caller hears of it in the order the library promises.
TEST_F(BrokerRequests, ADuplicateLoginNoticeFromTheServerEndsTheSessionAsItsKindSays)
{
    const std::string elsewhere = "접속이 다른 곳에서 이루어졌습니다.";
    const std::string byLocation = "다른 접속자가 동일 아이디로 접속을 시도했습니다. 연결을 종료합니다.";
    const struct {
        const char* name;
        const char* code;
        char kind;
        int serverType;
        char serviceLetter;
        const char* ini;
        bool closes;
        bool sessionLimit;  // a system error -35 before the disconnect notice
        std::string boxText;
    } cases[] = {
        {"forced logout", "EXT", '1', 0, '0', "", true, false, elsewhere},
        {"over the session limit", "EXT", '2', 0, '0', "", true, true, elsewhere},
        {"message only", "EXT", '3', 0, '0', "", false, false, elsewhere},
        {"no box when the login list is checked", "EXT", '1', 0, '0', "CHECK_LOGINLIST=1\n", true, false, ""},
        {"location notice", "LOC", '1', 0, '0', "", true, true, byLocation},
        {"location notice on the demo server", "LOC", '1', 1, '0', "", false, false, ""},
        {"location notice to the desk tool", "LOC", '1', 0, 'v', "", false, false, ""},
    };
    int connections = 1;  // the fixture's
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_ / "VexaAPI.ini") << "[API]\nPROBE_PORTS=0\n" << c.ini;
        Session().serverType = c.serverType;
        Session().serviceLetter = c.serviceLetter;
        ovp::ScriptedDialogService dialogs;
        ovp::SetDialogServiceForTesting(&dialogs);
        if (!manager_->IsConnected()) {
            ASSERT_EQ(manager_->Connect(caller.handle(), "127.0.0.1", sim_.requestPort(), 1024, 3000, -1), 1);
            ++connections;
        }
        caller.got.clear();
        ASSERT_EQ(feed_->RegisterOwnFeeds(), 1);
        // A quote record behind the notice tells when the notice has been through the feed.
        ASSERT_EQ(feed_->AdviseRealData(caller.handle(), "S3_", "005930", 6), 1);
        // Each connection registers afresh; wait until this one's registrations reached ovsim.
        ASSERT_TRUE(sim_.WaitFor(
            [&](auto& fs) {
                int n = 0;
                for (auto& f : fs)
                    n += f.channel == 1 && f.type == 'A' && f.payload == "S3_|005930;";
                return n >= connections;
            },
            3s));

        std::string notice(532, ' ');
        notice[29] = c.kind;
        const std::string text = SimBrokerScript::Utf8ToCp949(elsewhere);
        notice.replace(32, text.size(), text);
        sim_.SendFrame(1, 0x03, 0, 'D', SimBrokerScript::Records({{c.code, "", notice}, {"S3_", "005930", "marker"}}));

        if (c.closes) {
            ASSERT_TRUE(PumpUntil([&] { return !Of(1025).empty(); }));
            EXPECT_EQ(manager_->IsConnected(), 0);
            EXPECT_EQ(manager_->trayState(), 1);
            // The system error, when there is one, comes first; then the notice (0, 0).
            std::vector<Msg> told;
            for (auto& m : caller.got)
                if (m.msg == 1025 || (m.msg == 1027 && int(m.w) == HNX_REPLY_SYSERROR))
                    told.push_back(m);
            ASSERT_EQ(told.size(), c.sessionLimit ? 2u : 1u);
            if (c.sessionLimit) {
                const auto& q = *reinterpret_cast<const TrMessageBlock*>(told[0].l);
                EXPECT_EQ(std::string(q.code), "  -35");
                EXPECT_EQ(int(q.requestId), -1);
                core_->ReleaseMessageData(&q);
            }
            EXPECT_EQ(told.back().msg, 1025u);
            EXPECT_EQ(told.back().w, 0u);
            EXPECT_EQ(told.back().l, 0);
        } else {
            // A message only, or nothing: the session stays.
            ASSERT_TRUE(PumpUntil([&] { return !Of(1028).empty(); }));
            if (!c.boxText.empty()) {
                ASSERT_TRUE(PumpUntil([&] { return !dialogs.asked().empty(); }));
            }
            PumpUntil([] { return false; }, 100ms);
            EXPECT_EQ(manager_->IsConnected(), 1);
            EXPECT_TRUE(Of(1025).empty());
        }
        const auto asked = dialogs.asked();
        if (c.boxText.empty()) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, QString::fromUtf8(c.boxText));
            EXPECT_EQ(asked[0].caption, QString::fromUtf8("Halden 알림"));
            EXPECT_EQ(asked[0].type & ovp::MB_ICONMASK, ovp::MB_ICONERROR);
        }
        ovp::SetDialogServiceForTesting(nullptr);
        Session().serverType = 0;
        Session().serviceLetter = '0';
    }
}
