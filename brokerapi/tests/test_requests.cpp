// The request side: rate limits on an injected clock, the TR and id information files with the
// built-in encryption floor, the 256 slots and their local errors, the three entries and the
// request header as it leaves for the connection.
#include <gtest/gtest.h>

#include "RequestTestSupport.h"
#include "brokerapi/requests/CTRCountLimiter.h"
#include "brokerapi/requests/IdInfoMap.h"
#include "brokerapi/requests/TrInfoMap.h"
#include "brokerapi/requests/TrRequestHeader.h"
#include "platform/clock/Clock.h"

using namespace vexa;
using namespace vexa::test;
using namespace std::chrono_literals;

namespace {

// Puts a hand-driven clock in place for one scope. The destructor hands back nullptr, so no test
// leaves the library holding the address of a dead clock. Declare it before anything that asks for
// the time.
class ClockScope {
public:
    explicit ClockScope(std::int64_t start = 0) : clock(start) { ovp::SetClockForTesting(&clock); }
    ~ClockScope() { ovp::SetClockForTesting(nullptr); }
    ovp::ManualClock clock;
};

}  // namespace

// Each step first moves the clock and then asks once. A want of 0 means the request may go, 1
// means too fast for the period, and 2 means the ten-minute limit is reached.
TEST(RateLimiter, Table)
{
    struct Step {
        int advanceMs;
        int want;
    };
    struct Case {
        const char* name;
        int perPeriod, baseSeconds, tenMinute;
        std::vector<Step> steps;
    };
    // In "three a second" the sends at 0, 1 and 2 ms fill the period, and 3 ms is refused. At 1001
    // and 1002 ms the third-last send is 1001 ms old, so both go. The last check, also at 1002 ms,
    // finds the third-last send at 2 ms, exactly 1000 ms old, which is still too fast. The
    // ten-minute window differs: its row is refused at 599'999 ms and allowed at 600'000.
    const Case cases[] = {
        // The clock starts at 0: a send time never set must still count as old.
        {"one a second", 1, 1, 0, {{0, 0}, {10, 1}, {500, 1}, {491, 0}, {0, 1}}},
        {"three a second", 3, 1, 0, {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {998, 0}, {1, 0}, {0, 1}}},
        {"base 0 counts as one second", 2, 0, 0, {{0, 0}, {0, 0}, {0, 1}, {1001, 0}}},
        {"ten-minute limit 2", 5, 1, 2, {{0, 0}, {0, 0}, {0, 2}, {599'999, 2}, {1, 0}}},
        {"count 101 always too fast", 101, 1, 0, {{0, 1}, {5000, 1}}},
        {"count 0: only the first", 0, 1, 0, {{0, 0}, {100'000, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock and a new limiter for each row, since every row uses the same TR code and
        // would otherwise inherit the sends of the row before.
        ClockScope scope;
        CTRCountLimiter limiter;
        int i = 0;
        for (const auto& s : c.steps) {
            SCOPED_TRACE(i++);
            scope.clock.advance(std::chrono::milliseconds(s.advanceMs));
            // A refused check must not count as a send. In "one a second" the refusals come at 10
            // and 510 ms, and the request at 1001 ms still goes because it is measured from the
            // send at 0.
            EXPECT_EQ(limiter.Check("t1101", c.perPeriod, c.baseSeconds, c.tenMinute), s.want);
        }
    }
}

TEST(RateLimiter, CountsPerTrAndWindow)
{
    ClockScope scope(5'000'000);
    CTRCountLimiter limiter;
    // -1 tells a code that was never checked from one with a count.
    EXPECT_EQ(limiter.TenMinuteCount("t1101"), -1);
    EXPECT_EQ(limiter.Check("t1101", 10, 1, 5), 0);
    EXPECT_EQ(limiter.Check("t1101", 10, 1, 5), 0);
    EXPECT_EQ(limiter.Check("t1102", 10, 1, 0), 0);
    EXPECT_EQ(limiter.Check("t1102", 10, 1, 0), 0);
    EXPECT_EQ(limiter.TenMinuteCount("t1101"), 2);
    EXPECT_EQ(limiter.TenMinuteCount("t1102"), 1);  // no ten-minute limit: stays 1
    // The total goes on counting where the ten-minute count stands still: two allowed requests
    // give 2 here and 1 above.
    EXPECT_EQ(limiter.Total("t1102"), 2);
}

TEST(TrInformation, FileLinesAndDefaults)
{
    // Fields run code, kind, name, account offset, encrypt, sign, count per period, one not
    // checked here, base seconds and ten-minute limit. Blanks around a field, an empty line and a
    // CR before the line end must all be harmless. The name of the first line is not ASCII, so
    // splitting has to leave such bytes alone.
    const std::string file = "t1101, A, 주식현재가 ,-1,0,0,10,0,1,0\n"
                             "CSPAT00600,B,order,5,0,1,5,0,1,200\n"
                             "\n"
                             ",A,no code,-1,0,0,1,0,1,0\n"
                             "t9999,AB,two letters,-1,0,0,1,0,1,0\n"
                             "t0424,D,balance,x,1,0,,0,1,0\r\n"
                             "t1101,C,replaced,-1,1,0,3,0,2,0\n"
                             "t0001,A,short line\n";
    TrInfoMap map;
    map.Load(file, false);
    ASSERT_NE(map.Find("t1101"), nullptr);
    EXPECT_EQ(map.Find("t1101")->kind, 'C');  // the later line wins
    EXPECT_EQ(map.Find("t1101")->perPeriod, 3);
    EXPECT_EQ(map.Find("t0424")->accountOffset, 0);  // an invalid number reads as 0
    EXPECT_EQ(map.Find("t0424")->perPeriod, 0);
    EXPECT_EQ(map.Find("CSPAT00600")->sign, 1);
    EXPECT_EQ(map.Find("CSPAT00600")->tenMinuteLimit, 200);
    // A kind must be one letter, so "AB" drops the whole line, and a line with too few fields is
    // dropped as well. Bad numbers are treated more mildly: they become 0 and the line stays.
    EXPECT_EQ(map.Find("t9999"), nullptr);
    EXPECT_EQ(map.Find("t0001"), nullptr);
    // No line of the file names c0003; loading adds this record by itself.
    const TrInfoRecord* c0003 = map.Find("c0003");
    ASSERT_NE(c0003, nullptr);
    EXPECT_EQ(c0003->perPeriod, 10);
    EXPECT_EQ(c0003->marketKind, 9);
    EXPECT_EQ(c0003->baseSeconds, 1);
    EXPECT_EQ(c0003->encrypt, 0);
    // Three codes from the file (t1101 once, though it has two lines) and the built-in c0003.
    EXPECT_EQ(map.size(), 4u);

    map.Load(file, true);  // the user may not sign
    // The file asks for signing with a 1 in this line, and the flag passed to Load overrides it.
    EXPECT_EQ(map.Find("CSPAT00600")->sign, 0);
}

// Both rules look at the code alone, with no map loaded. Signing is the narrower one: t0201 and
// t0202 must be encrypted but need no signature. "CSPAT0060" is one character short of an order
// code and must not match as a prefix.
TEST(TrInformation, EncryptionFloor)
{
    for (const char* code :
         {"t0201", "t5201", "MBCZT00200", "t0202", "t0260", "CSPAT00600", "CSPAT03800", "CEXAT11300"})
        EXPECT_TRUE(TrInfoMap::MustEncrypt(code)) << code;
    for (const char* code : {"c0003", "t0200", "t1101", "t0424", "CSPAT0060"})
        EXPECT_FALSE(TrInfoMap::MustEncrypt(code)) << code;
    for (const char* code : {"CSPAT00600", "CSPAT00700", "CFOAT00100", "CEXAT11300"})
        EXPECT_TRUE(TrInfoMap::MustSign(code)) << code;
    for (const char* code : {"t0201", "t0202", "c0003", "t0424"})
        EXPECT_FALSE(TrInfoMap::MustSign(code)) << code;
}

TEST(IdInformation, FileLines)
{
    IdInfoMap map;
    // Fields run user ID, no-signing, sessions, logins per day, barred code and rate-limit
    // exemption. The comment line, the empty line and the line without an ID yield no record.
    map.Load("# users\n\ndemo0001, 1, 0, 0, 0, 1\n,1,1,1,1,1\nuser2,0,5,7,9,0\n");
    const IdInfoRecord* a = map.Find("demo0001");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->noSigning, 1);
    // The file has 0 here and for the logins per day; 0 stands for the defaults 3 and 100, while
    // user2's 5 is taken as written.
    EXPECT_EQ(a->maxSessions, 3);
    EXPECT_EQ(a->maxLoginsPerDay, 100);
    EXPECT_EQ(a->rateLimitExempt, 1);
    EXPECT_EQ(map.Find("user2")->maxSessions, 5);
    EXPECT_EQ(map.Find("user2")->barredCode, 9);
    EXPECT_EQ(map.Find("# users"), nullptr);
}

using Requests = CoreFixture;

TEST_F(Requests, The257thUnreleasedRequestGivesMinus13)
{
    PutTr("t1101", 'A', -1);
    // The return value is the slot index, and an empty table hands out 0 to 255 in order. None of
    // these requests is released, so all the slots stay busy.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(Send("t1101"), i);
    EXPECT_EQ(Send("t1101"), -13);
    auto errors = Replies(HNX_REPLY_SYSERROR);
    ASSERT_EQ(errors.size(), 1u);
    // No slot was found, so there is no request to name, and the error carries -1.
    EXPECT_EQ(int(MessageOf(errors[0]).requestId), -1);
    EXPECT_EQ(std::string(MessageOf(errors[0]).code), "  -13");
    core->ReleaseMessageData(&MessageOf(errors[0]));
    EXPECT_EQ(core->requestSlots().busyCount(), 256);  // releasing it frees nothing
    core->ReleaseRequestData(17);
    // Slot 17 is the one free slot, so the next request must get exactly that number.
    EXPECT_EQ(Send("t1101"), 17);
}

TEST_F(Requests, LocalErrorsCarryTheirRequestIdAndAreReported)
{
    PutTr("t1101", 'A', -1);
    PutTr("t0424", 'D', 5);
    PutTr("tB001", 'B', -1);
    // The last argument is the market kind; with 4 the request is refused with -6 for this login.
    PutTr("o0001", 'A', -1, 0, 0, -1, 0, 0, 4);
    struct Case {
        const char* name;
        std::function<int()> act;
        int want;
        bool idFound;
    };
    // The account offset of t0424 is 5, so five filler characters stand before the eleven-digit
    // account number.
    const std::string wrongAccount = "xxxxx99999999999";
    const std::string rightAccount = "xxxxx55501099999";
    const Case cases[] = {
        {"unknown TR", [&] { return Send("zzzzz"); }, -23, false},
        {"RequestData on a kind-B TR",
         [&] { return core->RequestData(caller.handle(), "tB001", "x", 1, 'A', 0, 0, 0, 0, 30); }, -22, false},
        {"RequestDataEx without account position",
         [&] { return core->RequestDataEx(caller.handle(), "u0001", "x", 1, -1, 'C', "", 0, 0, 0, 0, nullptr, 30); },
         -24, false},
        {"account not ours", [&] { return Send("t0424", wrongAccount); }, -9, true},
        {"overseas futures not allowed", [&] { return Send("o0001"); }, -6, true},
        {"multiple order count 8",
         [&] {
             PutTr("CSPAT03800", 'B', -1);
             // The order count stands behind 33 characters as five digits, followed by 89
             // characters for each order. The body really holds eight orders, so the count itself
             // is what gets refused and not a length that disagrees with it.
             return Send("CSPAT03800", std::string(33, ' ') + "00008" + std::string(8 * 89, '1'));
         },
         -30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        caller.got.clear();
        // Compared with the count before the call, because the errors that name a request ID had
        // already found a slot when they arose.
        const int before = core->requestSlots().busyCount();
        EXPECT_EQ(c.act(), c.want);
        auto errors = Replies(HNX_REPLY_SYSERROR);
        ASSERT_EQ(errors.size(), 1u);
        // The block belongs to the library and is read in place, so it may be released only after
        // the last check on it.
        const TrMessageBlock& m = MessageOf(errors[0]);
        EXPECT_EQ(int(m.systemError), 1);
        char code[8];
        std::snprintf(code, sizeof code, "%5d", c.want);
        // Error codes are right-aligned in five characters: -9 becomes "   -9" and -23 becomes "
        // -23".
        EXPECT_EQ(std::string(m.code), code);
        EXPECT_GT(int(m.textLength), 0);
        // The first three cases fail before a slot is looked up and carry -1; the later three fail
        // afterwards and carry the ID they had found.
        if (c.idFound)
            EXPECT_GE(int(m.requestId), 0);
        else
            EXPECT_EQ(int(m.requestId), -1);
        EXPECT_EQ(core->requestSlots().busyCount(), before);  // no slot stays taken
        core->ReleaseMessageData(&m);
    }
    EXPECT_TRUE(sent.empty());
    // With an account of ours the same TR goes.
    EXPECT_GE(Send("t0424", rightAccount), 0);
    // Each error block was handed back in the loop, so a count above 0 would mean that a block was
    // made and not reported.
    EXPECT_EQ(core->liveMessages(), 0u);
}

// Each case starts from a complete login and changes one thing, so the result can be put down to
// that change. A want of 0 stands for success, checked as "not negative", because requests that
// went keep their slots and the IDs grow from case to case.
TEST_F(Requests, LoginAccountsAndQuoteOnlyRules)
{
    PutTr("t0424", 'D', 0);
    struct Case {
        const char* name;
        std::function<void(LoginSession&)> change;
        int adminMode;
        int want;
    };
    const Case cases[] = {
        {"not logged in", [](LoginSession& l) { l.loginSucceeded = false; }, 0, -7},
        {"login in progress allows",
         [](LoginSession& l) {
             l.loginSucceeded = false;
             l.loginInProgress = true;
         },
         0, 0},
        {"administrator mode allows", [](LoginSession& l) { l.loginSucceeded = false; }, 1, 0},
        {"quote-only login", [](LoginSession& l) { l.quoteOnly = true; }, 0, -8},
        {"no accounts", [](LoginSession& l) { l.accounts.clear(); }, 0, -25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoginSession l = LoggedIn();
        c.change(l);
        SetLoginSessionForTesting(l);
        Session().adminMode = c.adminMode;
        const int r = Send("t0424", "55501012345");
        if (c.want == 0)
            EXPECT_GE(r, 0);
        else
            EXPECT_EQ(r, c.want);
        // The session is shared, so administrator mode has to be off again before the next case
        // relies on the login check.
        Session().adminMode = 0;
    }
}

TEST_F(Requests, ALocalErrorReleasedLateNeverFreesAnotherRequestsSlot)
{
    ClockScope scope(1'000'000);
    // One request per second on a clock that stands still, so the second request is certain to be
    // refused.
    PutTr("t1101", 'A', -1, 0, 0, 1, 1);
    ASSERT_EQ(Send("t1101"), 0);
    // Too fast: the error names slot 1, which this request found but never held.
    ASSERT_EQ(Send("t1101"), -21);
    auto errors = Replies(HNX_REPLY_SYSERROR);
    ASSERT_EQ(errors.size(), 1u);
    const TrMessageBlock& late = MessageOf(errors[0]);
    ASSERT_EQ(int(late.requestId), 1);
    // Slot 1 now goes to another request, whose reply arrives.
    PutTr("t2202", 'A', -1);
    core->requestSlots().Release(0);
    // Sends until slot 1 is taken, whichever free slot the search offers first: slot 0 is free
    // again too and may be used up before it.
    while (core->requestSlots()[1].state == RequestSlot::kFree && Send("t2202") != 1) {}
    ASSERT_EQ(core->requestSlots()[1].state, RequestSlot::kSent);
    // A packet by hand: flags 0x03, request ID 1 and type 'E', then the 16-byte TR header, 16
    // bytes of block name and the data. The lengths are passed explicitly because the text
    // contains zero bytes. "E" is a literal of its own, since "\x01E" would be read as the single
    // byte 0x1E.
    const std::string reply = std::string("\0\0\x03\x01"
                                          "E",
                                          5) +
                              std::string(" t2202TA\0\0#####"
                                          "#",
                                          16) +
                              std::string(16, 'N') + "data";
    core->OnPacket(ByteView(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
    auto data = Replies(HNX_REPLY_DATA);
    ASSERT_EQ(data.size(), 1u);
    // The error block still names ID 1, but the slot now belongs to t2202. Releasing the block
    // must free the block alone; freeing the slot by its number would take away a request in
    // progress and its reply.
    core->ReleaseMessageData(&late);
    EXPECT_EQ(core->requestSlots()[1].state, RequestSlot::kSent);
    EXPECT_EQ(std::string(ReplyOf(data[0]).data), "data");  // still readable
}

TEST_F(Requests, HeaderLayoutAndOnceOnlyUserData)
{
    PutTr("t042", 'A', -1);
    PutTr("t0424", 'D', 0, 0, 0, -1, 0, 0, 0, "balance");
    // The name is accepted in any case of letters; an unknown name gives 0.
    ASSERT_EQ(core->SetHeaderInfo("user_data", "ECHO-0123456789-0123456789-0123"), 1);
    EXPECT_EQ(core->SetHeaderInfo("OTHER", "x"), 0);
    ASSERT_GE(Send("t042", "in"), 0);
    ASSERT_GE(core->Request(caller.handle(), "t0424", "55501099999", 11, 1, "CONTKEY-0001", 30), 0);
    ASSERT_GE(Send("t0424", "55501012345"), 0);
    ASSERT_EQ(sent.size(), 3u);

    // A four-character code: blank-padded first part, five '#' for the second.
    const std::string a = sent[0].payload;
    // The header is a blank, the first five characters of the code, 'T', the kind, the kind
    // header's length as two bytes with the high one first (0x000a is 10), then the rest of the
    // code filled up with '#'.
    EXPECT_EQ(a.substr(0, 16), std::string(" t042 TA\0\x0a#####", 15) + "#");
    EXPECT_EQ(a.substr(16, 10), "0sdemo0001");
    EXPECT_EQ(a.substr(26), "in");
    EXPECT_EQ(sent[0].flags, 0);

    const std::string d = sent[1].payload;
    // 16 bytes of TR header, 226 of kind header (0xe2 in the length bytes) and the
    // eleven-character account as the body.
    ASSERT_EQ(d.size(), 16u + 226 + 11);
    EXPECT_EQ(d.substr(0, 16), std::string(" t0424TD\0\xe2#####", 15) + "#");
    const std::string h = d.substr(16, 226);
    EXPECT_EQ(h[0], 's');
    EXPECT_EQ(h.substr(1, 6), "SC6XYZ");
    EXPECT_EQ(h.substr(11, 7), "0000000");  // the sequence starts at 0; kind A takes none
    EXPECT_EQ(h[23], '1');
    EXPECT_EQ(h.substr(24, 8), "demo0001");
    EXPECT_EQ(h.substr(32, 12), "010002003004");
    // The product code follows the account in the body: 55501099999 gives P02, and 55501012345 in
    // the next request gives P01.
    EXPECT_EQ(h.substr(52, 3), "P02");
    EXPECT_EQ(h[55], '7');
    EXPECT_EQ(h[59], 'Y');
    // The continuation key is padded with blanks to 18 characters; without a key the field is all
    // blank, as in the third request.
    EXPECT_EQ(h.substr(60, 18), "CONTKEY-0001      ");
    EXPECT_EQ(h.substr(78, 6), "K00000");
    EXPECT_EQ(h.substr(84, 2), "41");
    // USER_DATA was kept for the next successful request only: the kind-A one.
    EXPECT_EQ(h.substr(96, 26), std::string(26, ' '));
    const std::string h2 = sent[2].payload.substr(16, 226);
    EXPECT_EQ(h2.substr(11, 7), "0000001");
    EXPECT_EQ(h2.substr(52, 3), "P01");
    EXPECT_EQ(h2[55], 'C');
    EXPECT_EQ(h2.substr(60, 18), std::string(18, ' '));
}

TEST_F(Requests, UserDataGoesIntoTheNextKindDHeaderOnly)
{
    PutTr("t0424", 'D', 0);
    core->SetHeaderInfo("USER_DATA", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    ASSERT_GE(Send("t0424", "55501012345"), 0);
    ASSERT_GE(Send("t0424", "55501012345"), 0);
    // The field holds 26 characters, so the ten digits at the end of the 36-character text are cut
    // off.
    EXPECT_EQ(sent[0].payload.substr(16 + 96, 26), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(sent[1].payload.substr(16 + 96, 26), std::string(26, ' '));
}

TEST_F(Requests, KindHeadersBCEAndTheBranchExtension)
{
    PutTr("t5201", 'B', -1);
    PutTr("t0213", 'C', -1, 0, 0, -1, 0, 0, 0, "t0213");
    PutTr("t8411", 'E', -1, 0, 0, -1, 0, 0, 0, "chartnm");
    ASSERT_GE(Send("t5201", ""), 0);
    ASSERT_GE(Send("t0213", ""), 0);
    ASSERT_GE(Send("t8411", ""), 0);
    const std::string b = sent[0].payload.substr(16);
    ASSERT_EQ(b.size(), 154u);
    EXPECT_EQ(b.substr(44, 10), "HNX0001   ");
    // One sequence runs through the kinds B, C and E, so the three requests carry 0, 1 and 2, each
    // at the offset its own header has for it.
    EXPECT_EQ(b.substr(13, 7), "0000000");
    EXPECT_EQ(b.substr(124, 12), "0A1B2C3D4E5F");
    EXPECT_EQ(b[88], ' ');
    const std::string c = sent[1].payload.substr(16);
    ASSERT_EQ(c.size(), 100u);
    EXPECT_EQ(c.substr(0, 6), "Nt0213");
    EXPECT_EQ(c.substr(17, 7), "0000001");
    EXPECT_EQ(c.substr(85, 3), "100");
    const std::string e = sent[2].payload.substr(16);
    ASSERT_EQ(e.size(), 217u);
    EXPECT_EQ(e.substr(12, 7), "0000002");
    // The TR's name is padded to eight characters behind "41".
    EXPECT_EQ(e.substr(19, 10), "41chartnm ");
    EXPECT_EQ(e.substr(29, 5), "t8411");

    // Server type 2 with branch value 4: the B header grows to 210 bytes.
    LoginSession l = LoggedIn();
    l.branch = {"BR1XX", "BR2", "BR333", "B4", "BR5555X"};
    SetLoginSessionForTesting(l);
    Session().serverType = 2;
    ASSERT_GE(Send("t5201", ""), 0);
    const std::string x = sent[3].payload;
    // The casts matter: 210 does not fit a signed char and would come out negative.
    EXPECT_EQ(std::uint8_t(x[8]) * 256 + std::uint8_t(x[9]), 210);
    const std::string hb = x.substr(16);
    EXPECT_EQ(hb[88], '1');
    EXPECT_EQ(hb.substr(54, 3), "BR1");
    // The extension is 210 - 154 = 56 bytes and starts with its own length, "056". The branch
    // values go into fixed widths: "BR1XX" is cut to "BR1", and "B4" is padded to "B4 ".
    EXPECT_EQ(hb.substr(154, 29), "056BR1BR2000000BR333B4 BR5555");
    EXPECT_EQ(hb[154 + 42], '0');
}

namespace {

// Stands in for the certificate module. It keeps the bytes it was asked to sign and returns a
// fixed 128-byte signature, so a test can check both what was covered and where the signature
// went.
class FakeSigner : public OrderSigner {
public:
    bool ready = true;
    bool fail = false;
    std::string signedData;
    bool Ready() const override { return ready; }
    bool Sign(ByteView data, Bytes& signature) override
    {
        if (fail)
            return false;
        signedData = Str(data);
        signature.assign(128, 0xA5);
        return true;
    }
};

}  // namespace

TEST_F(Requests, OrdersAreConvertedRenamedEncryptedAndSigned)
{
    FakeSigner signer;
    core->SetSigner(&signer);
    // The TR information asks for neither encryption nor compression: the floor encrypts anyway.
    PutTr("CSPAT00600", 'B', 5, 0, 1, 5, 1, 0, 0, "order");
    // 11 characters of account and 73 more make the 84-byte new-order block, which goes out
    // converted to 188 bytes.
    const std::string in = "55501012345" + std::string(73, '1');
    ASSERT_EQ(Send("CSPAT00600", in), 0);
    ASSERT_EQ(sent.size(), 1u);
    const std::string p = sent[0].payload;
    EXPECT_EQ(sent[0].flags, 0x10);
    EXPECT_EQ(std::uint8_t(p[0]), 0x08);
    // The code is renamed from CSPAT00600 to CSPAT00601 and split around the kind and the length
    // 0x9a, which is 154. The literal is split too, because the digits after \x9a would be read as
    // part of the escape.
    EXPECT_EQ(p.substr(1, 15), std::string("CSPATTB\0\x9a"
                                           "00601#",
                                           15));
    EXPECT_EQ(p.substr(16 + 44, 10), "CSPAT00601");
    EXPECT_EQ(p.substr(16 + 54, 3), "P01");
    const std::string block = p.substr(16 + 154, 188);
    EXPECT_EQ(block.substr(0, 5), "00001");
    EXPECT_EQ(block.substr(81, 2), "41");
    EXPECT_EQ(p.substr(16 + 154 + 188), std::string(128, '\xA5'));
    // The signature covers the kind header and the order block, 342 bytes, and leaves out the
    // 16-byte TR header in front.
    EXPECT_EQ(signer.signedData, p.substr(16, 154 + 188));
    EXPECT_TRUE(Replies(HNX_REPLY_MESSAGE).empty());
}

TEST_F(Requests, AFailedSignatureStillSendsButTellsTheCaller)
{
    FakeSigner signer;
    PutTr("CSPAT00800", 'B', 5, 1, 1, -1);
    struct Case {
        const char* name;
        bool install, ready, fail;
    };
    const Case cases[] = {{"no certificate module", false, true, false},
                          {"module not ready", true, false, false},
                          {"signing fails", true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        caller.got.clear();
        signer.ready = c.ready;
        signer.fail = c.fail;
        core->SetSigner(c.install ? &signer : nullptr);
        const int id = Send("CSPAT00800", "55501012345" + std::string(55, '2'));
        ASSERT_GE(id, 0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(std::uint8_t(sent[0].payload[0]), 0x00);
        // No signature bytes follow the body: the 66 characters of input become 149, and nothing
        // is added for the failed signature.
        EXPECT_EQ(sent[0].payload.size(), 16u + 154 + 149);
        auto warnings = Replies(HNX_REPLY_MESSAGE);
        ASSERT_EQ(warnings.size(), 1u);
        const TrMessageBlock& m = MessageOf(warnings[0]);
        EXPECT_EQ(int(m.requestId), id);
        // A warning and not an error: the request has gone out, and the message carries its valid
        // ID.
        EXPECT_EQ(int(m.systemError), 0);
        EXPECT_GT(int(m.textLength), 0);
        core->ReleaseMessageData(&m);
        EXPECT_EQ(core->requestSlots()[id].state, RequestSlot::kSent);  // the order still waits for its reply
        core->ReleaseRequestData(id);
    }
}

TEST_F(Requests, RateLimitsThroughTheEntries)
{
    ClockScope scope(2'000'000);
    PutTr("t1101", 'A', -1, 0, 0, 1, 1);
    PutTr("t1102", 'A', -1, 0, 0, 5, 1, 2);
    EXPECT_GE(Send("t1101"), 0);
    EXPECT_EQ(Send("t1101"), -21);
    // One millisecond more than the period, since a send exactly 1000 ms old still blocks.
    scope.clock.advance(1001ms);
    EXPECT_GE(Send("t1101"), 0);

    EXPECT_GE(Send("t1102"), 0);
    EXPECT_GE(Send("t1102"), 0);
    EXPECT_EQ(Send("t1102"), -34);
    // Reaching the ten-minute limit changes the TR's own settings: the base goes from 1 to 5
    // seconds, and the limit of 2 is switched off.
    EXPECT_EQ(core->GetTRCountBaseSec("t1102"), 5);  // from then on five times slower
    EXPECT_EQ(core->GetTRCountLimit("t1102"), 0);
    // The request refused with -34 is not counted.
    EXPECT_EQ(core->GetTRCountRequest("t1102"), 2);
    EXPECT_EQ(core->GetTRCountRequest("t9999"), -1);

    // An exempt user is never limited.
    IdInfoRecord exempt;
    exempt.userId = "demo0001";
    exempt.rateLimitExempt = 1;
    core->idInfo().Put(exempt);
    // Same instant as the t1101 sent after the clock moved, so without the exemption both would
    // give -21.
    EXPECT_GE(Send("t1101"), 0);
    EXPECT_GE(Send("t1101"), 0);
    EXPECT_EQ(Session().rateLimitSwitch, 0);
}

// A continuation request is allowed at least five per period whatever its TR's own limit; a user
// without id information is limited only while the session's switch is on.
TEST_F(Requests, RateLimitsOfContinuationsAndOfUsersWithoutIdInformation)
{
    ClockScope scope(3'000'000);
    const int switchBefore = Session().rateLimitSwitch;
    struct Case {
        const char* code;
        int next;
        int rateSwitch;
        std::vector<bool> sent;  // each request, all within one period
    } cases[] = {
        {"t2001", 0, 1, {true, false}},
        {"t2002", 1, 1, {true, true, true, true, true, false}},
        {"t2003", 0, 0, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        // Each row has its own code with a limit of one per second, so the rows cannot use up each
        // other's count. With next set to 1 the limit rises from 1 to 5: five requests go and the
        // sixth gets -21.
        PutTr(c.code, 'A', -1, 0, 0, 1, 1);
        Session().rateLimitSwitch = c.rateSwitch;
        for (std::size_t i = 0; i < c.sent.size(); ++i) {
            const int rc = core->Request(caller.handle(), c.code, "0123456789", 10, c.next, nullptr, 30);
            EXPECT_EQ(rc >= 0, c.sent[i]) << c.code << " request " << i;
            if (!c.sent[i]) {
                EXPECT_EQ(rc, -21) << c.code;
            }
        }
    }
    // The session outlives this test, so the switch goes back to the value found at the start.
    Session().rateLimitSwitch = switchBefore;
}

TEST_F(Requests, SendFailureFreesTheSlotAndReportsIt)
{
    PutTr("t1101", 'A', -1);
    // The connection refuses the packet after the slot was taken, so this error path has a slot to
    // give back.
    sendResult = -17;
    EXPECT_EQ(Send("t1101"), -17);
    EXPECT_EQ(core->requestSlots().busyCount(), 0);
    auto errors = Replies(HNX_REPLY_SYSERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(std::string(MessageOf(errors[0]).code), "  -17");
    core->ReleaseMessageData(&MessageOf(errors[0]));
}

// The TR information cannot take signing away from an order; the user's no-signing mark can.
TEST_F(Requests, OrdersAreSignedUnlessTheUserDoesNotSign)
{
    struct Case {
        int fileSign;
        int userNoSigning;  // -1: the user has no id information
        std::uint8_t marker;
    };
    for (const Case& c : {Case{0, -1, TrRequestHeader::kSignFailed}, Case{0, 0, TrRequestHeader::kSignFailed},
                          Case{1, 1, TrRequestHeader::kNotAsked}, Case{0, 1, TrRequestHeader::kNotAsked}}) {
        SCOPED_TRACE(testing::Message() << c.fileSign << " " << c.userNoSigning);
        core->idInfo().Clear();
        // With -1 nothing is put into the emptied table, which is a different case from a record
        // whose no-signing mark is 0. Both must lead to a signed order.
        if (c.userNoSigning >= 0)
            core->idInfo().Put({"demo0001", c.userNoSigning, 3, 100, 0, 0});
        PutTr("CSPAT00600", 'B', 5, 1, c.fileSign, 5, 1, 0, 0, "order");
        sent.clear();
        Send("CSPAT00600", "55501012345" + std::string(73, '1'));
        ASSERT_EQ(sent.size(), 1u);
        // No signer here: an order that must be signed goes out marked "asked, failed".
        EXPECT_EQ(std::uint8_t(sent[0].payload[0]), c.marker);
        // The warnings are posted to the caller's window; they have to be delivered before their
        // blocks can be found and released.
        PumpAll();
        for (auto& m : caller.got)
            if (m.msg == 1024 + 3 && (m.w == HNX_REPLY_MESSAGE || m.w == HNX_REPLY_SYSERROR))
                core->ReleaseMessageData(&MessageOf(m));
        caller.got.clear();
    }
}
