// Reply assembly and messages to the caller: fragments put together into one block, end, message
// and system-error frames, who frees what, and frames too short for what they claim dropped.
#include <gtest/gtest.h>

#include <set>

#include "RequestTestSupport.h"

using namespace vexa;
using namespace vexa::test;

namespace {

// A reply frame in the inner form the manager receives, written from the frame and header layouts.
std::string Frame(std::uint8_t flags, std::uint8_t id, char type, const std::string& payload)
{
    std::string f;
    const std::size_t l = payload.size() + 3;
    f.push_back(char(l >> 8));
    f.push_back(char(l & 0xFF));
    f.push_back(char(flags));
    f.push_back(char(id));
    f.push_back(type);
    return f + payload;
}

// TR header: marker, code 1-5, 'T', kind, K big-endian, code 6-10 or "#####", '#'.
std::string TrHeader(const std::string& code, char kind, int k, char marker = ' ')
{
    std::string h;
    h.push_back(marker);
    h += (code + "     ").substr(0, 5);
    h.push_back('T');
    h.push_back(kind);
    h.push_back(char(k >> 8));
    h.push_back(char(k & 0xFF));
    h += code.size() > 5 ? (code.substr(5) + "     ").substr(0, 5) : "#####";
    h.push_back('#');
    return h;
}

class Replies : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        PutTr("t1101", 'A', -1);
        PutTr("CSPAT00600", 'B', -1);
        id = Send("t1101");
        ASSERT_GE(id, 0);
    }
    void Feed(const std::string& inner)
    {
        core->OnPacket(ByteView(reinterpret_cast<const std::uint8_t*>(inner.data()), inner.size()));
    }
    std::vector<Msg> Data() { return Replies_(HNX_REPLY_DATA); }
    std::vector<Msg> Replies_(int kind) { return CoreFixture::Replies(kind); }
    static std::string DataOf(const Msg& m)
    {
        const TrReplyBlock& b = ReplyOf(m);
        return std::string(b.data, std::size_t(b.dataLength));
    }
    int id = -1;
};

TEST_F(Replies, FirstMiddleAndLastFragmentsMakeOneBlockThenTheEndReleases)
{
    std::string kindB(154, ' ');
    kindB[61] = 'Y';
    kindB.replace(62, 18, "NEXTKEY-0000000001");
    kindB.replace(98, 26, "ECHO-ECHO-ECHO-ECHO-ECHO-E");
    Feed(Frame(0x01, std::uint8_t(id), 'E', TrHeader("CSPAT00601", 'B', 154) + kindB + "first|"));
    Feed(Frame(0x02, std::uint8_t(id), 'E', "middle|"));
    EXPECT_TRUE(Data().empty());  // nothing before the last fragment
    Feed(Frame(0x03, std::uint8_t(id), 'E', "last"));
    auto data = Data();
    ASSERT_EQ(data.size(), 1u);
    const TrReplyBlock& b = ReplyOf(data[0]);
    EXPECT_EQ(DataOf(data[0]), "first|middle|last");
    EXPECT_EQ(b.data[b.dataLength], '\0');
    EXPECT_EQ(std::string(b.trCode), "CSPAT00600");
    EXPECT_EQ(int(b.form), 2);
    EXPECT_EQ(int(b.requestId), id);
    EXPECT_EQ(b.continuationFlag, 'Y');
    EXPECT_EQ(std::string(b.continuationKey), "NEXTKEY-0000000001");
    EXPECT_EQ(std::string(b.userData, 26), "ECHO-ECHO-ECHO-ECHO-ECHO-E");

    Feed(Frame(0x03, std::uint8_t(id), 'F', ""));
    auto release = Replies_(HNX_REPLY_RELEASE);
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(int(release[0].l), id);
    core->ReleaseRequestData(id);
    EXPECT_EQ(core->requestSlots()[id].state, RequestSlot::kFree);
    // A late frame for the released id reaches nobody.
    Feed(Frame(0x03, std::uint8_t(id), 'E', TrHeader("t1101", 'C', 0) + "late"));
    EXPECT_EQ(Data().size(), 1u);
}

TEST_F(Replies, SingleFramesWithBlockNamesAndTwoBlocksPerRequest)
{
    // Kind A: a 16-byte block name follows the kind header; a reply in one frame has form 1
    // unless the header's first byte is blank.
    Feed(Frame(0x03, std::uint8_t(id), 'E',
               TrHeader("t1101", 'A', 10, 'x') + "Y123456789" + "OutBlock1_______" + "one"));
    Feed(Frame(0x03, std::uint8_t(id), 'E', TrHeader("t1101", 'A', 10) + "N123456789" + "OutBlock2_______" + "two"));
    auto data = Data();
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(std::string(ReplyOf(data[0]).blockName), "OutBlock1_______");
    EXPECT_EQ(DataOf(data[0]), "one");
    EXPECT_EQ(int(ReplyOf(data[0]).form), 1);
    EXPECT_EQ(ReplyOf(data[0]).continuationFlag, 'Y');
    EXPECT_EQ(int(ReplyOf(data[1]).form), 2);
    EXPECT_EQ(DataOf(data[1]), "two");
    EXPECT_EQ(std::string(ReplyOf(data[1]).trCode), "t1101");
    // Both stay readable until the release.
    EXPECT_EQ(DataOf(data[0]), "one");
}

TEST_F(Replies, DataGrowingPastOneBufferMovesWithoutLoss)
{
    Feed(Frame(0x01, std::uint8_t(id), 'E', TrHeader("t1101", 'C', 0) + std::string(5000, 'a')));
    for (int i = 0; i < 4; ++i)
        Feed(Frame(0x02, std::uint8_t(id), 'E', std::string(5000, char('b' + i))));
    Feed(Frame(0x03, std::uint8_t(id), 'E', "end"));
    auto data = Data();
    ASSERT_EQ(data.size(), 1u);
    const std::string got = DataOf(data[0]);
    ASSERT_EQ(got.size(), 25003u);
    EXPECT_EQ(int(ReplyOf(data[0]).capacity), 40960);
    EXPECT_EQ(got.substr(19990, 20), std::string(10, 'd') + std::string(10, 'e'));
    EXPECT_EQ(got.substr(25000), "end");
}

// A reply that never ends: its buffer doubles (a long reply is copied a few times, not once per
// fragment), and past the cap the request ends with a system error the caller can release; the
// rest of the reply is dropped.
TEST_F(Replies, AReplyThatNeverEndsStopsAtItsCapWithASystemError)
{
    ReplyHolder h;
    std::set<const char*> buffers;
    const std::string piece(20000, 'x');
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(h.Append(ByteView(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size())));
        const char* data = h.block.data;  // the block is packed
        buffers.insert(data);
    }
    EXPECT_LE(buffers.size(), 10u);
    EXPECT_EQ(h.block.dataLength, 4000000);

    const std::string chunk(60000, 'y');
    Feed(Frame(0x01, std::uint8_t(id), 'E', TrHeader("t1101", 'C', 0) + chunk));
    const std::size_t frames = RequestSlots::kMaxReplyBytes / chunk.size() + 2;
    for (std::size_t i = 0; i < frames; ++i)
        Feed(Frame(0x02, std::uint8_t(id), 'E', chunk));
    Feed(Frame(0x03, std::uint8_t(id), 'E', "end"));
    EXPECT_TRUE(Data().empty());
    auto errors = Replies_(HNX_REPLY_SYSERROR);
    ASSERT_EQ(errors.size(), 1u);
    const TrMessageBlock& q = MessageOf(errors[0]);
    EXPECT_EQ(int(q.requestId), id);
    EXPECT_EQ(std::string(q.code), "  -20");
    EXPECT_EQ(int(q.systemError), 1);
    EXPECT_EQ(core->requestSlots()[id].state, RequestSlot::kFailed);
    core->ReleaseMessageData(&q);
    EXPECT_EQ(core->requestSlots()[id].state, RequestSlot::kFree);
}

TEST_F(Replies, MessagesAndSystemErrors)
{
    Feed(Frame(0x03, std::uint8_t(id), 'P', "00000" + std::string("조회완료")));
    auto messages = Replies_(HNX_REPLY_MESSAGE);
    ASSERT_EQ(messages.size(), 1u);
    const TrMessageBlock& m = MessageOf(messages[0]);
    EXPECT_EQ(std::string(m.code), "00000");
    EXPECT_EQ(std::string(m.text), "조회완료");
    EXPECT_EQ(int(m.systemError), 0);
    core->ReleaseMessageData(&m);
    EXPECT_EQ(core->requestSlots()[id].state, RequestSlot::kSent);  // a message leaves the request busy

    Feed(Frame(0x03, std::uint8_t(id), 'Q', "01234"));
    auto errors = Replies_(HNX_REPLY_SYSERROR);
    ASSERT_EQ(errors.size(), 1u);
    const TrMessageBlock& q = MessageOf(errors[0]);
    EXPECT_EQ(int(q.textLength), 0);
    EXPECT_EQ(static_cast<char*>(q.text), nullptr);
    core->ReleaseMessageData(&q);
    EXPECT_EQ(core->requestSlots()[id].state, RequestSlot::kFree);  // a system error frees the request too
    Feed(Frame(0x03, std::uint8_t(id), 'E', TrHeader("t1101", 'C', 0) + "late"));
    EXPECT_TRUE(Data().empty());
    // Unknown pointers and second releases are ignored.
    core->ReleaseMessageData(&q);
    TrMessageBlock stray{};
    core->ReleaseMessageData(&stray);
}

TEST_F(Replies, ShortAndMalformedFramesAreDropped)
{
    struct Case {
        const char* name;
        std::string frame;
    };
    const Case cases[] = {
        {"head only", std::string("\0\x03\x03", 3) + std::string(1, char(0)) + "E"},
        {"first fragment without the TR header", Frame(0x01, 0, 'E', "short")},
        {"kind header longer than the frame", Frame(0x03, 0, 'E', TrHeader("t1101", 'B', 154) + std::string(100, ' '))},
        {"block name cut short", Frame(0x03, 0, 'E', TrHeader("t1101", 'A', 10) + "0s12345678" + "OutBlo")},
        {"middle without first", Frame(0x02, 0, 'E', "orphan")},
        {"fragment number 5", Frame(0x05, 0, 'E', TrHeader("t1101", 'C', 0) + "x")},
        {"message without its code", Frame(0x03, 0, 'P', "12")},
        {"system error without its code", Frame(0x03, 0, 'Q', "")},
        {"unknown type", Frame(0x03, 0, 'Z', "00000xx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string f = c.frame;
        if (f.size() > 3)
            f[3] = char(id);
        Feed(f);
        PumpAll();
        EXPECT_TRUE(caller.got.empty());
        EXPECT_EQ(core->requestSlots()[id].state, RequestSlot::kSent);
    }
    // A frame for a free slot goes nowhere.
    Feed(Frame(0x03, std::uint8_t(id + 1), 'E', TrHeader("t1101", 'C', 0) + "x"));
    EXPECT_TRUE(Data().empty());
}

TEST_F(Replies, AReplyOfMoreThanFiftyBlocksKeepsTheFirstFifty)
{
    for (int i = 0; i < 52; ++i)
        Feed(Frame(0x03, std::uint8_t(id), 'E', TrHeader("t1101", 'C', 0) + "b"));
    EXPECT_EQ(Data().size(), 50u);
    EXPECT_EQ(core->requestSlots()[id].blocks.size(), 50u);
}

TEST_F(Replies, WithoutItsWindowTheLibraryFreesWhatItWouldHavePosted)
{
    caller.Destroy();
    Feed(Frame(0x03, std::uint8_t(id), 'P', "00000gone"));
    EXPECT_EQ(core->liveMessages(), 0u);
    Feed(Frame(0x03, std::uint8_t(id), 'E', TrHeader("t1101", 'C', 0) + "gone"));
    EXPECT_EQ(core->requestSlots()[id].state, RequestSlot::kFree);
}

}  // namespace
