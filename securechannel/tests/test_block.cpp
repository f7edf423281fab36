// Block encryption on contexts established against the simulated broker's responder: the
// suite-5 format as the server reads it, padding edges, damage, sizes, and the other suites.
#include "HandshakeDriver.h"

#include "securechannel/CryptoProvider.h"
#include "securechannel/CyphaneCtx.h"
#include "securechannel/Has160.h"
#include "securechannel/SessionIv.h"
#include "sim/broker/SessionCipher.h"

#include <climits>
#include <cstring>
#include <vector>

using namespace cyphane;

namespace {

using Bytes = std::vector<unsigned char>;

// One broker identity serves the whole suite, while Establish makes a new context and responder
// for each session. Tests therefore share certificates but not session keys.
class Block : public ::testing::Test {
protected:
    static void SetUpTestSuite() { broker_ = new BrokerIdentity(FixtureCertificates::MakeBroker()); }
    static void TearDownTestSuite()
    {
        delete broker_;
        broker_ = nullptr;
    }

    // A context established with the given suite, and the server's key for it.
    struct Session {
        CtxPtr ctx;
        std::array<std::uint8_t, 16> serverKey;
    };
    // Sets the process-wide anchor, runs the six handshake calls and returns the client's context
    // with the key the responder derived. A gtest ASSERT cannot stand in a function that returns a
    // value, so a failed handshake is only recorded here and the test goes on with a session that
    // is not established.
    Session Establish(int suite)
    {
        TrustOnly(broker_->authority);
        HandshakeResponder responder(broker_->server);
        Session s{NewCtx(), {}};
        Credentials cred;
        cred.suite = suite;
        const HandshakeOutcome o = RunHandshake(s.ctx.get(), responder, cred);
        EXPECT_EQ(o.step, 6) << "handshake failed with " << o.rc;
        s.serverKey = responder.SessionKey();
        return s;
    }

    static BrokerIdentity* broker_;
};

BrokerIdentity* Block::broker_ = nullptr;

// A fixed pattern, so a failure repeats with the same input: 7, 38, 69 and so on modulo 256. As 31
// is odd, the values repeat only after 256 bytes, and neighbouring cipher blocks get different
// plaintext.
Bytes Data(std::size_t n)
{
    Bytes d(n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = static_cast<unsigned char>(i * 31 + 7);
    return d;
}

// Fills the output with 0xA5 first, so that Untouched can tell later whether a refused call wrote
// anything. The vector has at least one byte, which gives the call a real pointer even when
// outSize is 0 or negative. On success it shrinks to the reported length; on failure it keeps its
// full size.
int Encrypt(CyphaneCtx* ctx, const Bytes& in, Bytes& out, int outSize = 5120)
{
    out.assign(static_cast<std::size_t>(std::max(outSize, 1)), 0xA5);
    int outLen = -1;
    const int rc = CY_Block_Encrypt(ctx, out.data(), outSize, &outLen, in.data(), static_cast<int>(in.size()));
    if (rc == CY_OK)
        out.resize(static_cast<std::size_t>(outLen));
    return rc;
}

// Works as Encrypt does, with the same 0xA5 filling and the same cut to the reported length, so a
// successful result compares directly with the original data. An outSize of 0 is a real case here:
// empty data under suites 1 and 2 needs no room at all.
int Decrypt(CyphaneCtx* ctx, const Bytes& in, Bytes& out, int outSize = 5120)
{
    out.assign(static_cast<std::size_t>(std::max(outSize, 1)), 0xA5);
    int outLen = -1;
    const int rc = CY_Block_Decrypt(ctx, out.data(), outSize, &outLen, in.data(), static_cast<int>(in.size()));
    if (rc == CY_OK)
        out.resize(static_cast<std::size_t>(outLen));
    return rc;
}

// Makes sense only after a refused call, when out still has its full size and filling. A byte
// written with the value 0xA5 itself would go unnoticed.
bool Untouched(const Bytes& out)
{
    return std::all_of(out.begin(), out.end(), [](unsigned char b) { return b == 0xA5; });
}

TEST_F(Block, Suite5LayoutAndPaddingAsTheServerReadsIt)
{
    Session s = Establish(5);
    const SessionCipher server(s.serverKey);
    // The padded size is 20 digest bytes, n data bytes and the marker, rounded up to whole blocks
    // of 16. With n = 11 that is 32 and just fits two blocks; with n = 12 it is 33 and takes
    // three, 48 bytes. The pair 27 and 28 sits on the next such edge, and 5000 gives 5021, rounded
    // to 5024.
    const struct {
        std::size_t n;
        std::size_t padded;
    } cases[] = {{0, 32}, {11, 32}, {12, 48}, {27, 48}, {28, 64}, {4096, 4128}, {5000, 5024}};
    for (const auto& c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.n));
        const Bytes data = Data(c.n);
        Bytes cipher, back;
        ASSERT_EQ(Encrypt(s.ctx.get(), data, cipher), CY_OK);
        EXPECT_EQ(cipher.size(), c.padded);
        // The plaintext under the chain: HAS-160 of the data, the data, 0x80, zero bytes.
        Bytes plain(cipher.size());
        // The bare chain is decrypted without removing the padding, so the test sees the marker
        // and the zero bytes that CY_Block_Decrypt would strip.
        ASSERT_TRUE(CryptoProvider::Instance()->SeedCbc(false, s.ctx->sessionKey->key, kSessionIv, cipher.data(),
                                                        cipher.size(), plain.data()));
        std::uint8_t digest[20];
        Has160::Digest(data.data(), data.size(), digest);
        EXPECT_EQ(std::memcmp(plain.data(), digest, 20), 0);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), plain.begin() + 20));
        EXPECT_EQ(plain[20 + c.n], 0x80);
        EXPECT_TRUE(
            std::all_of(plain.begin() + 21 + static_cast<long>(c.n), plain.end(), [](auto b) { return b == 0; }));
        // Both directions between client and server.
        const auto atServer = server.Decrypt(std::string(cipher.begin(), cipher.end()));
        ASSERT_TRUE(atServer.has_value());
        EXPECT_EQ(*atServer, std::string(data.begin(), data.end()));
        // The opposite direction uses a block the server built itself, so an error that the
        // client's own encrypt and decrypt had in common would still show.
        const std::string fromServer = server.Encrypt(std::string(data.begin(), data.end()));
        ASSERT_EQ(Decrypt(s.ctx.get(), Bytes(fromServer.begin(), fromServer.end()), back), CY_OK);
        EXPECT_EQ(back, data);
    }
}

TEST_F(Block, Suite5DamageAndMalformedInput)
{
    Session s = Establish(5);
    const Bytes data = Data(40);
    Bytes cipher, out;
    ASSERT_EQ(Encrypt(s.ctx.get(), data, cipher), CY_OK);
    ASSERT_EQ(cipher.size(), 64u);
    // In CBC a flipped cipher bit garbles its own block and flips the same bit in the next one.
    // The 64 bytes hold the digest in 0 to 19, data in 20 to 59, the marker at 60 and zeros behind
    // it. Bit 0 hits the digest, byte 20 the data, and bit 3 of byte 47 also turns the last
    // padding byte from 0 into 0x08. Bytes 48 and 63 garble the last block with the marker.
    for (std::size_t bit : {0u, 8u * 20, 8u * 47 + 3, 8u * 48, 8u * 63 + 7}) {
        SCOPED_TRACE("flipped bit " + std::to_string(bit));
        Bytes damaged = cipher;
        damaged[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        const int rc = Decrypt(s.ctx.get(), damaged, out);
        // The session key changes from run to run, and with it what a garbled block decrypts to.
        // Whether the padding or the digest fails first is therefore not fixed, and both codes are
        // accepted.
        EXPECT_TRUE(rc == CY_E_DIGEST || rc == CY_E_RANGE) << rc;
        EXPECT_TRUE(Untouched(out));
    }
    // A last block that decrypts to all zeros leaves nothing after the padding is removed.
    Bytes zeros(32, 0), allZeroCipher(32);
    ASSERT_TRUE(CryptoProvider::Instance()->SeedCbc(true, s.ctx->sessionKey->key, kSessionIv, zeros.data(), 32,
                                                    allZeroCipher.data()));
    // Nineteen bytes and a marker: shorter than the digest.
    Bytes shortPlain(32, 0), shortCipher(32);
    // The marker at index 19 with zeros behind it leaves 19 bytes once the padding is gone, one
    // less than a HAS-160 digest.
    shortPlain[19] = 0x80;
    ASSERT_TRUE(CryptoProvider::Instance()->SeedCbc(true, s.ctx->sessionKey->key, kSessionIv, shortPlain.data(), 32,
                                                    shortCipher.data()));
    const struct {
        const char* what;
        Bytes in;
        int rc;
    } cases[] = {
        {"empty", Bytes(), CY_E_RANGE},
        {"not whole blocks", Bytes(cipher.begin(), cipher.end() - 1), CY_E_RANGE},
        {"padding only", allZeroCipher, CY_E_RANGE},
        {"less than the digest", shortCipher, CY_E_RANGE},
        {"blocks of another key's session", Data(32), CY_E_DIGEST},
    };
    for (const auto& c : cases) {
        const int rc = Decrypt(s.ctx.get(), c.in, out);
        // This row is picked out by its text, so the label here and in the table must change
        // together. Its 32 bytes are a plain pattern that was never encrypted, and what they
        // decrypt to depends on the session key.
        if (std::string(c.what) == "blocks of another key's session")
            EXPECT_TRUE(rc == CY_E_DIGEST || rc == CY_E_RANGE) << c.what << " " << rc;
        else
            EXPECT_EQ(rc, c.rc) << c.what;
        EXPECT_TRUE(Untouched(out)) << c.what;
    }
}

TEST_F(Block, OutputOneByteShortIsRefusedAndUntouched)
{
    for (int suite = 1; suite <= 5; ++suite) {
        SCOPED_TRACE("suite " + std::to_string(suite));
        Session s = Establish(suite);
        // 11 and 12 lie on either side of a block edge in suite 5, and 0 covers empty data, where
        // the output is digest, padding or terminator alone.
        for (std::size_t n : {0u, 11u, 12u, 100u}) {
            const Bytes data = Data(n);
            Bytes cipher, out;
            ASSERT_EQ(Encrypt(s.ctx.get(), data, cipher), CY_OK);
            // What each suite needs: suite 5 the padded length, 1/2 the data and its MD5, 3/4 a
            // terminating zero behind the data.
            const int need = suite == 5   ? static_cast<int>(cipher.size())
                             : suite <= 2 ? static_cast<int>(n) + 16
                                          : static_cast<int>(n) + 1;
            // One byte less must fail and the exact size must succeed, which pins the limit from
            // both sides. For n = 12 the need is 48 bytes in suite 5, 28 in suites 1 and 2, and 13
            // in suites 3 and 4.
            EXPECT_EQ(Encrypt(s.ctx.get(), data, out, need - 1), CY_E_BUFFER) << n;
            EXPECT_TRUE(Untouched(out));
            EXPECT_EQ(Encrypt(s.ctx.get(), data, out, need), CY_OK) << n;
            EXPECT_EQ(out, cipher) << "each block stands alone";
            // Back: suites 1/2 the data, 3/4 the data and a zero, 5 the data and its 20 digest bytes
            // (the room suite 5 asks for counts the digest, not only the data it hands back).
            const int needBack = suite <= 2   ? static_cast<int>(n)
                                 : suite == 5 ? static_cast<int>(n) + 20
                                              : static_cast<int>(n) + 1;
            // Empty data under suites 1 and 2 needs 0 bytes back, so there is no smaller size to
            // try.
            if (needBack > 0) {
                EXPECT_EQ(Decrypt(s.ctx.get(), cipher, out, needBack - 1), CY_E_BUFFER) << n;
                EXPECT_TRUE(Untouched(out));
            }
            ASSERT_EQ(Decrypt(s.ctx.get(), cipher, out, std::max(needBack, 0)), CY_OK) << n;
            EXPECT_EQ(out, data);
        }
    }
}

TEST_F(Block, Suite5DecryptRoomCountsTheDigestAndComesBeforeItsLength)
{
    Session s = Establish(5);
    const Bytes data = Data(40);
    Bytes cipher;
    ASSERT_EQ(Encrypt(s.ctx.get(), data, cipher), CY_OK);
    // Ten bytes and the marker: unpadded shorter than the digest.
    Bytes tenPlain(32, 0), tenCipher(32);
    for (int i = 0; i < 10; ++i)
        tenPlain[static_cast<std::size_t>(i)] = static_cast<unsigned char>(0x41 + i);
    tenPlain[10] = 0x80;
    ASSERT_TRUE(CryptoProvider::Instance()->SeedCbc(true, s.ctx->sessionKey->key, kSessionIv, tenPlain.data(), 32,
                                                    tenCipher.data()));
    // For the 40-byte data the room needed is 20 + 40 = 60, so 59 is refused and 40 as well. The
    // ten-byte text shows the order of the checks: with room for 9 the buffer error comes first,
    // while with room for 10 the text fits and is then refused as shorter than a digest.
    const struct {
        const char* what;
        const Bytes* in;
        int outSize;
        int rc;
    } cases[] = {
        {"room for digest and data", &cipher, 60, CY_OK},
        {"one byte short of digest and data", &cipher, 59, CY_E_BUFFER},
        {"room for the data alone", &cipher, 40, CY_E_BUFFER},
        {"negative room", &cipher, -1, CY_E_BUFFER},
        {"short unpadded text, enough room", &tenCipher, 5120, CY_E_RANGE},
        {"short unpadded text, too little room", &tenCipher, 9, CY_E_BUFFER},
        {"short unpadded text, room for it", &tenCipher, 10, CY_E_RANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        EXPECT_EQ(Decrypt(s.ctx.get(), *c.in, out, c.outSize), c.rc);
        if (c.rc == CY_OK)
            EXPECT_EQ(out, data);
        else
            EXPECT_TRUE(Untouched(out));
    }
}

TEST_F(Block, LengthsNearIntMaxAreRefusedBeforeAnythingIsRead)
{
    // The claimed length is far beyond the 16 bytes behind the pointer: the output check must
    // refuse it without the size arithmetic wrapping and without a byte of input being read.
    const unsigned char in[16] = {};
    for (int suite = 1; suite <= 5; ++suite) {
        SCOPED_TRACE("suite " + std::to_string(suite));
        Session s = Establish(suite);
        Bytes out(5120, 0xA5);
        int outLen = -1;
        EXPECT_EQ(CY_Block_Encrypt(s.ctx.get(), out.data(), 5120, &outLen, in, INT_MAX), CY_E_BUFFER);
        // INT_MAX - 15 is the smallest length that passes INT_MAX once a 16-byte digest is added,
        // so it catches a sum that wraps where INT_MAX alone might be treated as a special case.
        EXPECT_EQ(CY_Block_Encrypt(s.ctx.get(), out.data(), 5120, &outLen, in, INT_MAX - 15), CY_E_BUFFER);
        // Suites 3 and 4 are the ones that need more room for decryption than the input is long,
        // because of the terminating zero. INT_MAX + 1 is the sum that must not wrap.
        if (suite == 3 || suite == 4) {
            EXPECT_EQ(CY_Block_Decrypt(s.ctx.get(), out.data(), 5120, &outLen, in, INT_MAX), CY_E_BUFFER);
        }
        EXPECT_TRUE(Untouched(out));
        EXPECT_EQ(outLen, -1);
    }
}

TEST_F(Block, OtherSuites)
{
    for (int suite : {1, 2}) {
        Session s = Establish(suite);
        const Bytes data = Data(300);
        Bytes cipher, out;
        ASSERT_EQ(Encrypt(s.ctx.get(), data, cipher), CY_OK);
        EXPECT_EQ(cipher.size(), data.size() + 16);
        cipher[200] ^= 0x10;
        EXPECT_EQ(Decrypt(s.ctx.get(), cipher, out), CY_E_DIGEST);
        // Fifteen bytes cannot even hold the 16-byte MD5, so the length is refused before any
        // digest is compared.
        EXPECT_EQ(Decrypt(s.ctx.get(), Bytes(15, 1), out), CY_E_RANGE);
    }
    for (int suite : {3, 4}) {
        Session s = Establish(suite);
        const Bytes data = Data(4096 + 13);  // whole blocks past one 4096-byte piece, and a short tail
        Bytes cipher, out;
        ASSERT_EQ(Encrypt(s.ctx.get(), data, cipher, 5120), CY_OK);
        ASSERT_EQ(cipher.size(), data.size());
        // These suites work on blocks of 8 and add no padding: 4109 bytes are 513 blocks and a
        // tail of 5 that passes through unencrypted.
        EXPECT_TRUE(std::equal(data.end() - 5, data.end(), cipher.end() - 5)) << "the short tail stays as it was";
        EXPECT_FALSE(std::equal(data.begin(), data.begin() + 8, cipher.begin()));
        ASSERT_EQ(Decrypt(s.ctx.get(), cipher, out), CY_OK);
        EXPECT_EQ(out, data);
    }
    // 0 and 6 are the neighbours of the valid range 1 to 5.
    for (int suite : {0, 6}) {
        Session s = Establish(suite);  // the suite is checked by the block calls only
        Bytes out;
        EXPECT_EQ(Encrypt(s.ctx.get(), Data(10), out), CY_E_SUITE) << suite;
        EXPECT_EQ(Decrypt(s.ctx.get(), Data(32), out), CY_E_SUITE) << suite;
    }
}

}  // namespace
