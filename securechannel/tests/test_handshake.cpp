// The client handshake of libCyphaneS against the simulated broker's responder: over loopback
// TCP, and in-process for the tables of refusals.
#include "HandshakeDriver.h"

#include "securechannel/CyphaneCtx.h"
#include "sim/broker/HandshakeServer.h"
#include "sim/broker/SessionCipher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using namespace cyphane;

namespace {

// The broker identity is made once and shared, while each test builds its own contexts and
// responders. SetUp sets the anchor again before every test because the anchor is process-wide and
// the certificate test replaces it with others.
class Handshake : public ::testing::Test {
protected:
    static void SetUpTestSuite() { broker_ = new BrokerIdentity(FixtureCertificates::MakeBroker()); }
    static void TearDownTestSuite()
    {
        delete broker_;
        broker_ = nullptr;
    }
    void SetUp() override { TrustOnly(broker_->authority); }

    static BrokerIdentity* broker_;
};

BrokerIdentity* Handshake::broker_ = nullptr;

// A blocking loopback client that speaks the responder's length-prefixed messages.
class LoopbackClient {
public:
    // A constructor cannot report a failed connect by a return value, so the result is kept for
    // Connected, which the test asks before the first Exchange.
    explicit LoopbackClient(std::uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        timeval tv{10, 0};  // a hung peer fails the test instead of hanging it
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~LoopbackClient() { close(fd_); }
    bool Connected() const { return connected_; }

    // Sends one message and returns the reply, both behind a four-byte length in big-endian order.
    // A first message of 67 bytes goes out as 00 00 00 43 and then the text. A failed send, a
    // closed connection and a timeout all come back as an empty string, as does a reply of length
    // 0.
    std::string Exchange(const void* data, int len)
    {
        std::string wire(4, '\0');
        for (int i = 0; i < 4; ++i)
            wire[static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(len) >> (24 - 8 * i));
        wire.append(static_cast<const char*>(data), static_cast<std::size_t>(len));
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and end the whole test program. A send that takes only part of the message counts as a
        // failure.
        if (send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(wire.size()))
            return {};
        unsigned char head[4];
        if (!ReadAll(head, 4))
            return {};
        std::string reply(std::size_t(head[0]) << 24 | std::size_t(head[1]) << 16 | std::size_t(head[2]) << 8 | head[3],
                          '\0');
        return ReadAll(reply.data(), reply.size()) ? reply : std::string();
    }

private:
    // TCP may deliver a message in pieces, so this reads on until n bytes are there. A recv result
    // of 0 means that the peer closed the connection, and a negative one an error or the
    // ten-second timeout; either ends the read as failed.
    bool ReadAll(void* p, std::size_t n)
    {
        auto* c = static_cast<char*>(p);
        while (n) {
            const ssize_t got = recv(fd_, c, n, 0);
            if (got <= 0)
                return false;
            c += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    int fd_ = -1;
    bool connected_ = false;
};

// Gives the tests a view of the context's fields, which the exported calls do not hand out. It is
// const, so a test can check state, SID and key but cannot change them past the exports.
const CyphaneCtx& Inside(const CtxPtr& ctx)
{
    return *ctx;
}

// Walks the six calls by hand instead of through RunHandshake, because the messages travel over a
// real socket. Afterwards it compares SID and key with the session the server recorded, then sends
// one encrypted block each way.
TEST_F(Handshake, OverLoopbackEndsEstablishedWithTheServersKeyBothWays)
{
    HandshakeServer server(*broker_, HandshakeFaults{});
    LoopbackClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    CtxPtr ctx = NewCtx();
    char out[5120];
    int outLen = 0;

    ASSERT_EQ(CYSP_Client_Hello(ctx.get(), out, sizeof out, &outLen), CY_OK);
    EXPECT_EQ(outLen, 67);  // a 51-byte header and "HELLO CYSP 3.1\n\n"
    EXPECT_EQ(std::string(out, 10), "HAS 00040 ");
    // The text is closed with a zero that outLen does not count, so 67 is the number of bytes to
    // send.
    EXPECT_EQ(out[outLen], '\0');
    std::string reply = client.Exchange(out, outLen);
    ASSERT_EQ(CYSP_Client_Hello_Re(ctx.get(), reply.data(), static_cast<int>(reply.size())), CY_OK);
    ASSERT_EQ(CYSP_Client_ID(ctx.get(), out, sizeof out, &outLen, "demo    ", 8), CY_OK);
    reply = client.Exchange(out, outLen);
    // Success is 1 here and not CY_OK: it tells the caller that the server asks for a password.
    ASSERT_EQ(CYSP_Client_ID_Re(ctx.get(), reply.data(), static_cast<int>(reply.size())), 1);
    ASSERT_EQ(CYSP_Client_PWD(ctx.get(), out, sizeof out, &outLen, "demo1234", 8, 5), CY_OK);
    reply = client.Exchange(out, outLen);
    ASSERT_EQ(CYSP_Client_PWD_Re(ctx.get(), reply.data(), static_cast<int>(reply.size())), CY_OK);

    EXPECT_EQ(Inside(ctx).state, CY_STATE_ESTABLISHED);
    const auto sessions = server.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].userId, "demo    ");
    EXPECT_EQ(sessions[0].sid, Inside(ctx).sid);
    ASSERT_TRUE(Inside(ctx).sessionKey);
    // Equal keys are compared directly because the encrypted exchange below would report a
    // difference only as a failed decryption.
    EXPECT_EQ(std::memcmp(Inside(ctx).sessionKey->key, sessions[0].key.data(), 16), 0) << "session keys differ";

    // A request block goes out under the client's key; the server decrypts it with its own and
    // answers the same data encrypted under its key, which the client opens.
    const std::string request = "t0424 request block with the account password 0000";
    unsigned char block[5120];
    int blockLen = 0;
    ASSERT_EQ(CY_Block_Encrypt(ctx.get(), block, sizeof block, &blockLen,
                               reinterpret_cast<const unsigned char*>(request.data()),
                               static_cast<int>(request.size())),
              CY_OK);
    const std::string answer = client.Exchange(block, blockLen);
    ASSERT_FALSE(answer.empty()) << "the server could not decrypt the client's block";
    unsigned char plain[5120];
    int plainLen = 0;
    ASSERT_EQ(CY_Block_Decrypt(ctx.get(), plain, sizeof plain, &plainLen,
                               reinterpret_cast<const unsigned char*>(answer.data()), static_cast<int>(answer.size())),
              CY_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), static_cast<std::size_t>(plainLen)), request);
}

// Two complete runs with the same credentials and the same broker. Within a run both sides must
// hold the same key; between the runs the keys must differ, so a fixed secret or SID that made
// them repeat would be noticed.
TEST_F(Handshake, EveryRunDerivesTheServersKeyAndRunsDiffer)
{
    std::vector<std::array<std::uint8_t, 16>> keys;
    for (int run = 0; run < 2; ++run) {
        HandshakeResponder responder(broker_->server);
        CtxPtr ctx = NewCtx();
        const HandshakeOutcome o = RunHandshake(ctx.get(), responder);
        ASSERT_EQ(o.step, 6) << "failed with " << o.rc;
        // The responder derives MD5(secret || SID's first 33 bytes) from the secret it unsealed.
        ASSERT_EQ(std::memcmp(Inside(ctx).sessionKey->key, responder.SessionKey().data(), 16), 0);
        EXPECT_EQ(Inside(ctx).sid.size(), 32u);
        keys.push_back(responder.SessionKey());
    }
    EXPECT_NE(keys[0], keys[1]);
}

// Each row combines an anchor with a server certificate, and the rows named with "beats" carry two
// failures at once to pin the order of the checks in TrustAnchor::Check. Reordering those checks
// changes the codes here even when the same certificates are refused.
TEST_F(Handshake, CertificateFailuresGiveTheFirstFailingCheckAndNoSessionMessage)
{
    const CertifiedKey& goodCa = broker_->authority;
    const CertifiedKey otherCa = FixtureCertificates::MakeAuthority("another CA");
    const CertifiedKey brokenCa = FixtureCertificates::MakeAuthorityWithBrokenSelfSignature("broken CA");
    // The pair gives start and end of the validity relative to now. Both values negative mean that
    // it has already ended, both positive that it has not begun.
    const CertifiedKey expiredCa = FixtureCertificates::MakeAuthority("expired CA", {-7200, -3600});
    const CertifiedKey futureCa = FixtureCertificates::MakeAuthority("future CA", {3600, 7200});
    const CertifiedKey selfIssued = FixtureCertificates::MakeSelfIssued("127.0.0.1");
    const CertifiedKey fromOther = FixtureCertificates::Issue(otherCa, "127.0.0.1");
    const CertifiedKey fromBroken = FixtureCertificates::Issue(brokenCa, "127.0.0.1");
    const CertifiedKey fromExpired = FixtureCertificates::Issue(expiredCa, "127.0.0.1");
    const CertifiedKey fromFuture = FixtureCertificates::Issue(futureCa, "127.0.0.1");
    const CertifiedKey expiredServer = FixtureCertificates::Issue(goodCa, "127.0.0.1", {-7200, -3600});
    const CertifiedKey futureServer = FixtureCertificates::Issue(goodCa, "127.0.0.1", {3600, 7200});
    const CertifiedKey expiredFromExpired = FixtureCertificates::Issue(expiredCa, "127.0.0.1", {-7200, -3600});
    // Subject and issuer both equal the good CA's name, so a comparison of issuer and anchor names
    // alone would let it through. It is refused as self-issued before any signature is looked at.
    const CertifiedKey selfIssuedLikeCa = FixtureCertificates::MakeSelfIssued("ovsim broker CA");
    // The PEM frame is intact and only its content is unusable, so the reader finds a certificate
    // block and then fails to decode it.
    const std::string garbage = "-----BEGIN CERTIFICATE-----\nnot a certificate\n-----END CERTIFICATE-----\n";

    // One example of the order: an expired anchor together with a certificate from another CA
    // gives CY_E_CERT_NOT_ISSUED, because the signature is checked before either validity. An
    // empty certText leaves the server's own certificate in place. An empty anchorPem clears the
    // anchor, and that call itself returns CY_OK.
    const struct {
        const char* what;
        std::string anchorPem;
        const CertifiedKey* server;
        std::string certText;  // replaces the server's PEM when not empty
        int rc;
    } cases[] = {
        {"no anchor configured", "", &broker_->server, "", CY_E_NO_ANCHOR},
        {"anchor unreadable", garbage, &broker_->server, "", CY_E_NO_ANCHOR},
        {"anchor unreadable beats unreadable certificate", garbage, &broker_->server, garbage, CY_E_NO_ANCHOR},
        {"certificate unreadable", goodCa.CertPem(), &broker_->server, garbage, CY_E_CERT_UNREADABLE},
        {"certificate issued by itself", goodCa.CertPem(), &selfIssued, "", CY_E_SELF_ISSUED},
        {"self-issued beats a broken anchor", brokenCa.CertPem(), &selfIssued, "", CY_E_SELF_ISSUED},
        {"self-issued under the anchor's own name", goodCa.CertPem(), &selfIssuedLikeCa, "", CY_E_SELF_ISSUED},
        {"anchor's own signature broken", brokenCa.CertPem(), &fromBroken, "", CY_E_ANCHOR_SIGNATURE},
        {"issued by another CA", goodCa.CertPem(), &fromOther, "", CY_E_CERT_NOT_ISSUED},
        {"other CA beats an expired anchor", expiredCa.CertPem(), &fromOther, "", CY_E_CERT_NOT_ISSUED},
        {"anchor expired", expiredCa.CertPem(), &fromExpired, "", CY_E_ANCHOR_EXPIRED},
        {"anchor not yet valid", futureCa.CertPem(), &fromFuture, "", CY_E_ANCHOR_EXPIRED},
        {"expired anchor beats expired certificate", expiredCa.CertPem(), &expiredFromExpired, "", CY_E_ANCHOR_EXPIRED},
        {"certificate expired", goodCa.CertPem(), &expiredServer, "", CY_E_CERT_EXPIRED},
        {"certificate not yet valid", goodCa.CertPem(), &futureServer, "", CY_E_CERT_EXPIRED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(CY_Set_Trust_Anchor(c.anchorPem.data(), static_cast<int>(c.anchorPem.size())), CY_OK);
        HandshakeFaults faults;
        faults.replaceCertText = c.certText;
        HandshakeResponder responder(*c.server, faults);
        CtxPtr ctx = NewCtx();
        const HandshakeOutcome o = RunHandshake(ctx.get(), responder);
        // Step 1 is the reading of the server's hello. The client has then sent its greeting and
        // nothing else, so neither identification nor password has left it.
        EXPECT_EQ(o.step, 1);
        EXPECT_EQ(o.rc, c.rc);
        EXPECT_EQ(Inside(ctx).state, CY_STATE_HELLO_WRITTEN);
        // Nothing of the session step can be built for this server.
        char out[5120];
        int outLen = 0;
        EXPECT_EQ(CYSP_Client_ID(ctx.get(), out, sizeof out, &outLen, "demo", 4), CY_E_STATE);
        EXPECT_EQ(CYSP_Client_PWD(ctx.get(), out, sizeof out, &outLen, "demo1234", 8, 5), CY_E_STATE);
        unsigned char block[64];
        // The block call reports the missing key and not the wrong state, unlike the handshake
        // calls above: this context has never had a session key.
        EXPECT_EQ(CY_Block_Encrypt(ctx.get(), block, sizeof block, &outLen, block, 4), CY_E_NO_SESSION_KEY);
    }
}

// Runs the handshake against a responder with one changed behaviour per row and checks the step,
// the code and the state that remains. After a refused reply the context stays in the state in
// which it was waiting for that reply.
TEST_F(Handshake, ServerAnswersThatTheClientRefuses)
{
    // Starts from faultless defaults and lets the row change one field, so a row states just what
    // differs from a normal server.
    auto with = [](auto change) {
        HandshakeFaults f;
        change(f);
        return f;
    };
    // A step of 6 means that the handshake completed in spite of the change, as for the other two
    // digest tags or for separators before a keyword. Steps 1, 3 and 5 are the three reply
    // readers. The replies with a zero byte are built with an explicit length, since a plain
    // literal would end at that zero and the bytes behind it would never reach the client.
    const struct {
        const char* what;
        HandshakeFaults faults;
        int step;
        int rc;
        int stateAfter;
    } cases[] = {
        {"SHA tag accepted", with([](auto& f) { f.tag = HandshakeMessage::Tag::Sha; }), 6, CY_OK, CY_STATE_ESTABLISHED},
        {"MD5 tag accepted", with([](auto& f) { f.tag = HandshakeMessage::Tag::Md5; }), 6, CY_OK, CY_STATE_ESTABLISHED},
        {"lower-case digest digits", with([](auto& f) { f.damage.lowerCaseHex = true; }), 1, CY_E_DIGEST,
         CY_STATE_HELLO_WRITTEN},
        {"digest of another text", with([](auto& f) { f.damage.wrongDigest = true; }), 1, CY_E_DIGEST,
         CY_STATE_HELLO_WRITTEN},
        {"NOSIGNED", with([](auto& f) { f.noSignature = true; }), 1, CY_E_NOT_SIGNED, CY_STATE_HELLO_WRITTEN},
        {"signature over another SID", with([](auto& f) { f.signOtherSid = true; }), 1, CY_E_BAD_SIGNATURE,
         CY_STATE_HELLO_WRITTEN},
        {"SID keyword missing", with([](auto& f) { f.dropSidKeyword = true; }), 1, CY_E_UNEXPECTED,
         CY_STATE_HELLO_WRITTEN},
        {"letter in the SID length", with([](auto& f) { f.badSidLength = true; }), 1, CY_E_DIGEST,
         CY_STATE_HELLO_WRITTEN},
        {"certificate length past the text", with([](auto& f) { f.oversizedCertLength = true; }), 1, CY_E_DIGEST,
         CY_STATE_HELLO_WRITTEN},
        {"PWD and a line feed", with([](auto& f) { f.identificationReply = "PWD\n"; }), 6, CY_OK, CY_STATE_ESTABLISHED},
        {"separators before PWD, tokens after", with([](auto& f) { f.identificationReply = " \t\r\nPWD please\n"; }), 6,
         CY_OK, CY_STATE_ESTABLISHED},
        {"pwd in lower case", with([](auto& f) { f.identificationReply = "pwd\n"; }), 3, CY_E_UNEXPECTED,
         CY_STATE_ID_WRITTEN},
        {"PWDX is another word", with([](auto& f) { f.identificationReply = "PWDX\n"; }), 3, CY_E_UNEXPECTED,
         CY_STATE_ID_WRITTEN},
        {"empty identification reply", with([](auto& f) { f.identificationReply = ""; }), 3, CY_E_UNEXPECTED,
         CY_STATE_ID_WRITTEN},
        {"OK after separators", with([](auto& f) { f.sessionReply = "\r\n OK welcome"; }), 6, CY_OK,
         CY_STATE_ESTABLISHED},
        {"session refused", with([](auto& f) { f.sessionReply = "FAIL\n"; }), 5, CY_E_UNEXPECTED,
         CY_STATE_SESSION_WRITTEN},
        {"ok in lower case", with([](auto& f) { f.sessionReply = "ok\n"; }), 5, CY_E_UNEXPECTED,
         CY_STATE_SESSION_WRITTEN},
        // The answers are C texts: a zero byte ends the text, and what follows it is not read.
        {"PWD and its terminator counted in the length",
         with([](auto& f) { f.identificationReply = std::string("PWD\0", 4); }), 6, CY_OK, CY_STATE_ESTABLISHED},
        {"PWD, a zero and bytes after it",
         with([](auto& f) { f.identificationReply = std::string("PWD\0garbage", 11); }), 6, CY_OK,
         CY_STATE_ESTABLISHED},
        {"zero before PWD leaves an empty text",
         with([](auto& f) { f.identificationReply = std::string("\0PWD\n", 5); }), 3, CY_E_UNEXPECTED,
         CY_STATE_ID_WRITTEN},
        {"OK and its terminator counted in the length", with([](auto& f) { f.sessionReply = std::string("OK\0", 3); }),
         6, CY_OK, CY_STATE_ESTABLISHED},
        {"zero before OK leaves an empty text", with([](auto& f) { f.sessionReply = std::string(" \0OK", 4); }), 5,
         CY_E_UNEXPECTED, CY_STATE_SESSION_WRITTEN},
    };
    // Responder and context are new for each row, so a refused run leaves nothing behind that
    // could influence the next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandshakeResponder responder(broker_->server, c.faults);
        CtxPtr ctx = NewCtx();
        const HandshakeOutcome o = RunHandshake(ctx.get(), responder);
        EXPECT_EQ(o.step, c.step);
        EXPECT_EQ(o.rc, c.rc);
        EXPECT_EQ(Inside(ctx).state, c.stateAfter);
    }
}

// Feeds hand-written server hellos to the reader to see that no length field leads it past the end
// of the text. A broken or oversized length gives CY_E_DIGEST, a missing keyword CY_E_UNEXPECTED
// and an unusable signature CY_E_BAD_SIGNATURE.
TEST_F(Handshake, HelloFieldsThatRunPastTheTextAreRefused)
{
    const std::string pem = broker_->server.CertPem();
    char certLen[8];
    // Five digits, a space and the terminating zero take 7 of the 8 bytes. The real length is
    // written because the certificate must be read completely for the signature rows to get as far
    // as the signature.
    std::snprintf(certLen, sizeof certLen, "%05zu ", pem.size());
    const std::string sid = "0123456789ABCDEF0123456789ABCDEF";
    // A correct hello up to the end of the certificate, which the good broker's authority issued.
    // The rows built on it pass the certificate checks, so their failure comes from the signature
    // part.
    const std::string upToCert = "SERVER_HELLO\nSID 00032 " + sid + "\nCERT " + certLen + pem + "\n";
    // In the row with length 00500 only the 4 characters QUJD follow, so the length is refused
    // before any decoding. With length 00004 the same characters are valid Base64 for three bytes,
    // far fewer than a signature has. In "0003 ABC" the fifth character is a space where a digit
    // must stand.
    const struct {
        const char* what;
        std::string text;
        int rc;
    } cases[] = {
        {"empty text", "", CY_E_UNEXPECTED},
        {"wrong greeting", "SERVER_HELL0\nSID 00003 ABC\n", CY_E_UNEXPECTED},
        {"SID length past the text", "SERVER_HELLO\nSID 99999 ABC", CY_E_DIGEST},
        {"SID length cut short", "SERVER_HELLO\nSID 000", CY_E_DIGEST},
        {"four-digit SID length", "SERVER_HELLO\nSID 0003 ABC", CY_E_DIGEST},
        {"text ends after the SID", "SERVER_HELLO\nSID 00003 ABC", CY_E_UNEXPECTED},
        {"CERT keyword missing", "SERVER_HELLO\nSID 00003 ABC\nCERX 00001 x", CY_E_UNEXPECTED},
        {"certificate length past the text", "SERVER_HELLO\nSID 00003 ABC\nCERT 09999 -----", CY_E_DIGEST},
        {"signature keyword missing", upToCert, CY_E_UNEXPECTED},
        {"signature length past the text", upToCert + "SIGNED 00500 QUJD", CY_E_DIGEST},
        {"signature not Base64", upToCert + "SIGNED 00004 Q*JD", CY_E_BAD_SIGNATURE},
        {"signature too short", upToCert + "SIGNED 00004 QUJD", CY_E_BAD_SIGNATURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CtxPtr ctx = NewCtx();
        char out[4096];
        int outLen = 0;
        ASSERT_EQ(CYSP_Client_Hello(ctx.get(), out, sizeof out, &outLen), CY_OK);
        // The digest header is correct for each text, so a refusal comes from the field reader and
        // not from the digest check.
        const std::string message = HandshakeMessage::Wrap(c.text);
        EXPECT_EQ(CYSP_Client_Hello_Re(ctx.get(), message.data(), static_cast<int>(message.size())), c.rc);
        EXPECT_EQ(Inside(ctx).state, CY_STATE_HELLO_WRITTEN);
    }
}

// Looks at what the server unseals behind the 16 secret bytes. The password field is cut at its
// first zero byte, and an empty password is sent as the word NULL. A field that has a length but
// starts with a zero is a third case: it seals nothing behind the secret.
TEST_F(Handshake, SealedPlaintextIsTheSecretAndThePasswordUpToItsZero)
{
    // PKCS #1 v1.5 padding takes 11 of the 128 bytes of a 1024-bit key and leaves 117. Less the 16
    // secret bytes that is 101, the longest password in the table. The strings with a zero inside
    // are built with length 8, otherwise they would end at the zero.
    const struct {
        const char* what;
        std::string password;
        std::string sealed;  // what the server finds behind the 16 secret bytes
    } cases[] = {
        {"8-byte field", "demo1234", "demo1234"},
        {"no password gives NULL", "", "NULL"},
        {"field that starts with a zero", std::string("\0abcdefg", 8), ""},
        {"zero inside the field", std::string("ab\0cdefg", 8), "ab"},
        {"101 characters still fit a 1024-bit key", std::string(101, 'p'), std::string(101, 'p')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandshakeResponder responder(broker_->server);
        CtxPtr ctx = NewCtx();
        Credentials cred;
        cred.password = c.password;
        const HandshakeOutcome o = RunHandshake(ctx.get(), responder, cred);
        ASSERT_EQ(o.step, 6) << o.rc;
        EXPECT_EQ(responder.SealedPassword(), c.sealed);
    }
    // 102 characters and the secret no longer fit the key's 117 bytes of plaintext.
    HandshakeResponder responder(broker_->server);
    CtxPtr ctx = NewCtx();
    Credentials cred;
    cred.password = std::string(102, 'p');
    const HandshakeOutcome o = RunHandshake(ctx.get(), responder, cred);
    // Step 4 is the building of the password message, so the client refuses by itself and the
    // server never sees the attempt.
    EXPECT_EQ(o.step, 4);
    EXPECT_EQ(o.rc, CY_E_RANGE);
    // The state is unchanged and no session key is left over, so the context still stands where
    // CYSP_Client_PWD is allowed and does not look like one with a session.
    EXPECT_EQ(Inside(ctx).state, CY_STATE_PASSWORD_ASKED);
    EXPECT_FALSE(Inside(ctx).sessionKey);
}

// Takes a new context to each of the seven states, tries the calls that the state forbids, and
// then checks that a hello starts again from there. Each forbidden call must give CY_E_STATE and
// leave the state as it was.
TEST_F(Handshake, CallsOutOfOrderOrOutOfRange)
{
    // Bring a context to each state, then try every call that state does not allow.
    char out[5120];
    int outLen = 0;
    // A well-formed message with a correct header, so that a reader called at the wrong time can
    // refuse it for the state alone.
    const std::string reply = HandshakeMessage::Wrap("PWD\n");
    // The number of completed calls selects the state: 0 new, 1 hello written, 2 server hello
    // read, 3 identification written, 4 password asked, 5 session written, 6 established.
    for (int stopAfter = 0; stopAfter <= 6; ++stopAfter) {
        SCOPED_TRACE("after step " + std::to_string(stopAfter));
        CtxPtr ctx = NewCtx();
        HandshakeResponder responder(broker_->server);
        if (stopAfter > 0) {
            // Walk the handshake up to the state under test.
            char buf[5120];
            int len = 0;
            ASSERT_EQ(CYSP_Client_Hello(ctx.get(), buf, sizeof buf, &len), CY_OK);
            auto r = responder.Answer(std::string(buf, static_cast<std::size_t>(len)));
            if (stopAfter > 1) {
                ASSERT_EQ(CYSP_Client_Hello_Re(ctx.get(), r->data(), static_cast<int>(r->size())), CY_OK);
            }
            if (stopAfter > 2) {
                ASSERT_EQ(CYSP_Client_ID(ctx.get(), buf, sizeof buf, &len, "demo", 4), CY_OK);
                // The reply is kept in r for the following step, which reads it only when the walk
                // goes on. Stopping here leaves the context waiting for an answer that already
                // exists.
                r = responder.Answer(std::string(buf, static_cast<std::size_t>(len)));
            }
            if (stopAfter > 3) {
                ASSERT_EQ(CYSP_Client_ID_Re(ctx.get(), r->data(), static_cast<int>(r->size())), 1);
            }
            if (stopAfter > 4) {
                ASSERT_EQ(CYSP_Client_PWD(ctx.get(), buf, sizeof buf, &len, "demo1234", 8, 5), CY_OK);
                r = responder.Answer(std::string(buf, static_cast<std::size_t>(len)));
            }
            if (stopAfter > 5) {
                ASSERT_EQ(CYSP_Client_PWD_Re(ctx.get(), r->data(), static_cast<int>(r->size())), CY_OK);
            }
        }
        // The state is read from the context and not worked out from stopAfter, and it is compared
        // again after the refused calls.
        const int state = Inside(ctx).state;
        const int len = static_cast<int>(reply.size());
        // Each call and the one state that allows it.
        if (state != CY_STATE_HELLO_WRITTEN) {
            EXPECT_EQ(CYSP_Client_Hello_Re(ctx.get(), reply.data(), len), CY_E_STATE);
        }
        if (state != CY_STATE_SERVER_HELLO) {
            EXPECT_EQ(CYSP_Client_ID(ctx.get(), out, sizeof out, &outLen, "demo", 4), CY_E_STATE);
        }
        if (state != CY_STATE_ID_WRITTEN) {
            EXPECT_EQ(CYSP_Client_ID_Re(ctx.get(), reply.data(), len), CY_E_STATE);
        }
        if (state != CY_STATE_PASSWORD_ASKED) {
            EXPECT_EQ(CYSP_Client_PWD(ctx.get(), out, sizeof out, &outLen, "demo1234", 8, 5), CY_E_STATE);
        }
        if (state != CY_STATE_SESSION_WRITTEN) {
            EXPECT_EQ(CYSP_Client_PWD_Re(ctx.get(), reply.data(), len), CY_E_STATE);
        }
        // The password message is written but the server has not yet answered OK. Block calls are
        // refused for the state here, not for a missing key, so encryption cannot begin before the
        // server has accepted the session.
        if (state == CY_STATE_SESSION_WRITTEN) {
            unsigned char block[64];
            EXPECT_EQ(CY_Block_Encrypt(ctx.get(), block, sizeof block, &outLen, block, 4), CY_E_STATE);
            EXPECT_EQ(CY_Block_Decrypt(ctx.get(), block, sizeof block, &outLen, block, 32), CY_E_STATE);
        }
        EXPECT_EQ(Inside(ctx).state, state) << "a refused call changed the state";
        // A hello starts over from any state, and the block calls stop until the new run ends.
        ASSERT_EQ(CYSP_Client_Hello(ctx.get(), out, sizeof out, &outLen), CY_OK);
        EXPECT_EQ(Inside(ctx).state, CY_STATE_HELLO_WRITTEN);
        unsigned char block[64];
        // Only the refusal is demanded and not a particular code, since the contexts arrive here
        // with different histories: some have had a session key before this hello and some have
        // not.
        EXPECT_NE(CY_Block_Encrypt(ctx.get(), block, sizeof block, &outLen, block, 4), CY_OK);
    }
}

// Follows one context through the handshake and tries bad sizes before each good call. That the
// good call then succeeds shows that the refused ones did not spoil the context.
TEST_F(Handshake, LengthsAndBufferSizes)
{
    CtxPtr ctx = NewCtx();
    char out[5120];
    int outLen = 0;
    // The writing calls ask for at least 4096 bytes however short their message is. When the
    // buffer is smaller, outLen returns the size needed, here 4096, so the caller can try again
    // with it.
    EXPECT_EQ(CYSP_Client_Hello(ctx.get(), out, 4095, &outLen), CY_E_BUFFER);
    EXPECT_EQ(outLen, 4096);
    // A hello refused for lack of room has already begun the handshake, so the state is neither
    // new nor written. The repeated hello on the next line is accepted from there.
    EXPECT_EQ(Inside(ctx).state, CY_STATE_HELLO_STARTED);
    ASSERT_EQ(CYSP_Client_Hello(ctx.get(), out, 4096, &outLen), CY_OK);
    // The length is refused before the content matters: out holds the client's own hello here and
    // not a server reply. The context keeps waiting, and the real reply is accepted below.
    for (int bad : {-1, 16385})
        EXPECT_EQ(CYSP_Client_Hello_Re(ctx.get(), out, bad), CY_E_RANGE) << bad;

    HandshakeResponder responder(broker_->server);
    const auto hello = responder.Answer(std::string(out, static_cast<std::size_t>(outLen)));
    ASSERT_EQ(CYSP_Client_Hello_Re(ctx.get(), hello->data(), static_cast<int>(hello->size())), CY_OK);
    outLen = 0;
    EXPECT_EQ(CYSP_Client_ID(ctx.get(), out, 4095, &outLen, "demo", 4), CY_E_BUFFER);
    EXPECT_EQ(outLen, 4096);
    // An output size can also be too large: 16385 gives the range error although the message would
    // fit easily.
    EXPECT_EQ(CYSP_Client_ID(ctx.get(), out, 16385, &outLen, "demo", 4), CY_E_RANGE);
    EXPECT_EQ(CYSP_Client_ID(ctx.get(), out, sizeof out, &outLen, "demo", -1), CY_E_RANGE);
    // The identification must fit its 256-byte area.
    const std::string longId(256, 'u');
    EXPECT_EQ(CYSP_Client_ID(ctx.get(), out, sizeof out, &outLen, longId.data(), 256), CY_E_RANGE);
    // A null pointer is accepted together with length 0 and means that there is no identification.
    ASSERT_EQ(CYSP_Client_ID(ctx.get(), out, sizeof out, &outLen, nullptr, 0), CY_OK);
    const std::string sent(out, static_cast<std::size_t>(outLen));
    // The first 51 bytes are the digest header. Behind it the ID keyword is still sent with
    // nothing after its space, so the message keeps its form without a user.
    EXPECT_EQ(sent.substr(51), "SID " + Inside(ctx).sid + " ID \n\n");
    // The user id stays unset and does not become an empty string, which keeps "none given" apart
    // from a text of length 0.
    EXPECT_FALSE(Inside(ctx).userId.has_value());
    const auto pwd = responder.Answer(sent);
    ASSERT_EQ(CYSP_Client_ID_Re(ctx.get(), pwd->data(), static_cast<int>(pwd->size())), 1);
    EXPECT_EQ(Inside(ctx).passwordRequested, 1);
    outLen = 0;
    EXPECT_EQ(CYSP_Client_PWD(ctx.get(), out, 4095, &outLen, "demo1234", 8, 5), CY_E_BUFFER);
    EXPECT_EQ(outLen, 4096);
    // The literal is much shorter than the claimed 16385 bytes, so the length must be refused
    // before the password is read. The next call is the counterpart: null is refused when the
    // length says that there are 8 bytes.
    EXPECT_EQ(CYSP_Client_PWD(ctx.get(), out, sizeof out, &outLen, "demo1234", 16385, 5), CY_E_RANGE);
    EXPECT_EQ(CYSP_Client_PWD(ctx.get(), out, sizeof out, &outLen, nullptr, 8, 5), CY_E_RANGE);
    EXPECT_EQ(Inside(ctx).state, CY_STATE_PASSWORD_ASKED);
}

// Passes a null pointer and a foreign block to each export that takes a context. The check for a
// real context has to come first, before state, lengths or buffers, since nothing else in the
// memory can be relied on.
TEST(Exports, RefuseWhatIsNotAContext)
{
    // A live-looking block of memory without the magic, and null.
    alignas(16) unsigned char foreign[512];
    std::memset(foreign, 0, sizeof foreign);
    // Seven letters and their terminating zero fill 8 bytes; the rest of the block stays zero. It
    // resembles a context at its start without being one.
    std::memcpy(foreign, "CPH_CTY", 8);
    char out[5120];
    unsigned char block[64] = {};
    int outLen = 0;
    for (CyphaneCtx* ctx : {static_cast<CyphaneCtx*>(nullptr), reinterpret_cast<CyphaneCtx*>(foreign)}) {
        EXPECT_EQ(CYSP_Client_Hello(ctx, out, sizeof out, &outLen), CY_E_NOT_A_CONTEXT);
        EXPECT_EQ(CYSP_Client_Hello_Re(ctx, out, 10), CY_E_NOT_A_CONTEXT);
        EXPECT_EQ(CYSP_Client_ID(ctx, out, sizeof out, &outLen, "demo", 4), CY_E_NOT_A_CONTEXT);
        EXPECT_EQ(CYSP_Client_ID_Re(ctx, out, 10), CY_E_NOT_A_CONTEXT);
        EXPECT_EQ(CYSP_Client_PWD(ctx, out, sizeof out, &outLen, "demo1234", 8, 5), CY_E_NOT_A_CONTEXT);
        EXPECT_EQ(CYSP_Client_PWD_Re(ctx, out, 10), CY_E_NOT_A_CONTEXT);
        EXPECT_EQ(CY_Block_Encrypt(ctx, block, sizeof block, &outLen, block, 4), CY_E_NOT_A_CONTEXT);
        EXPECT_EQ(CY_Block_Decrypt(ctx, block, sizeof block, &outLen, block, 32), CY_E_NOT_A_CONTEXT);
        CY_Free_Cyphane_Ctx(ctx);  // ignored
    }
    // The block lies on the stack, so CY_Free_Cyphane_Ctx must neither free it nor clear it. The
    // unchanged letters show that it was not wiped.
    EXPECT_EQ(std::memcmp(foreign, "CPH_CTY", 8), 0);
    // Wrong state is reported only for a real context.
    CtxPtr fresh = NewCtx();
    EXPECT_EQ(Inside(fresh).state, CY_STATE_NEW);
    // The same arguments gave CY_E_NOT_A_CONTEXT above; with a real context the call gets as far
    // as the state check, and no hello has been written yet.
    EXPECT_EQ(CYSP_Client_Hello_Re(fresh.get(), out, 10), CY_E_STATE);
    EXPECT_EQ(CY_Set_Trust_Anchor("x", -1), CY_E_RANGE);
}

}  // namespace
