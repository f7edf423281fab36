// Published vectors of the primitives: HAS-160 (TTA), RC5-32/12/16 (Rivest), SEED (RFC 4269)
// through the library's own OpenSSL context, and the strict Base64 reader.
#include "securechannel/Base64.h"
#include "securechannel/CryptoProvider.h"
#include "securechannel/Has160.h"
#include "securechannel/Rc5.h"
#include "securechannel/tests/HexTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cyphane;

namespace {

// Each digest is compared as upper-case hex text. The lengths matter as much as the contents: 62
// characters leave no room for the padding in the first 64-byte block, and 80 characters run into
// a second one.
TEST(Has160, PublishedVectors)
{
    std::string eightTimes;
    for (int i = 0; i < 8; ++i)
        eightTimes += "1234567890";
    // A million bytes are exactly 15625 blocks of 64, so the padding there fills a block of its
    // own.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "307964EF34151D37C8047ADEC7AB50F4FF89762D"},
        {"a", "4872BCBC4CD0F0A9DC7C2F7045E5B43B6C830DB8"},
        {"abc", "975E810488CF2A3D49838478124AFCE4B1C78804"},
        {"message digest", "2338DBC8638D31225F73086246BA529F96710BC6"},
        {"abcdefghijklmnopqrstuvwxyz", "596185C9AB6703D0D0DBB98702BC0F5729CD1D3C"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "CB5D7EFBCA2F02E0FB7167CABB123AF5795764E5"},
        {eightTimes, "07F05C8C0773C55CA3A5A695CE6ACA4C438911B5"},
        {std::string(1000000, 'a'), "D6AD6F0608B878DA9B87999C2525CC84F4C9F18D"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Has160Hex(c.input), c.digest) << "input of " << c.input.size() << " bytes";
}

TEST(Has160, StreamingInAnyPiecesEqualsOneShot)
{
    // Around the padding boundaries (55/56 bytes: one or two final blocks; 63/64/65: block edges).
    std::string data(300, '\0');
    // The step of 7 is odd, so no byte value repeats within 256 positions; a piece dropped,
    // doubled or taken from the wrong offset changes the input being hashed.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 3);
    // 119 and 120 repeat the 55/56 boundary one block later (64 + 55, 64 + 56).
    for (std::size_t len : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        std::uint8_t whole[20];
        Has160::Digest(data.data(), len, whole);
        // Pieces below, at and above the block size make Update keep a partial block, pass a whole
        // one, or do both in one call.
        for (std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            Has160 h;
            // The last piece is cut to what remains: 65 bytes in pieces of 64 go in as 64, then 1.
            // With len 0 the loop never runs, so Final is tested on an object that got no Update.
            for (std::size_t pos = 0; pos < len; pos += piece)
                h.Update(data.data() + pos, std::min(piece, len - pos));
            std::uint8_t streamed[20];
            h.Final(streamed);
            EXPECT_EQ(ToHex(streamed, 20), ToHex(whole, 20)) << "len " << len << " piece " << piece;
        }
    }
}

TEST(Rc5, RivestVectorsBothWays)
{
    // RC5-32/12/16 vectors of Rivest's paper; each cipher text is the next plain text.
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21A5DBEE154B8F6D"},
        {"915F4619BE41B2516355A50110A9CE91", "21A5DBEE154B8F6D", "F7C013AC5B2B8952"},
        {"783348E75AEB0F2FD7B169BB8DC16787", "F7C013AC5B2B8952", "2F42B3B70369FC92"},
        {"DC49DB1375A5584F6485B413B5F12BAF", "2F42B3B70369FC92", "65C178B284D197CC"},
        {"5269F149D41BA0152497574D7F153125", "65C178B284D197CC", "EB44E415DA319824"},
    };
    // Rc5 gets only a pointer to the key, with no length, so each key text must decode to the full
    // 16 bytes.
    for (const auto& c : cases) {
        const auto key = FromHex(c.key);
        const auto plain = FromHex(c.plain);
        const Rc5 rc5(key.data());
        std::uint8_t out[8], back[8];
        rc5.EncryptBlock(plain.data(), out);
        // Decrypts the block just produced, not the listed cipher text, so this checks that the
        // two directions undo each other even if the encryption check fails.
        rc5.DecryptBlock(out, back);
        EXPECT_EQ(ToHex(out, 8), c.cipher) << c.key;
        EXPECT_EQ(ToHex(back, 8), c.plain) << c.key;
    }
}

TEST(SeedThroughProvider, Rfc4269KnownAnswers)
{
    const CryptoProvider* crypto = CryptoProvider::Instance();
    // Fatal, because the calls below go through this pointer.
    ASSERT_NE(crypto, nullptr);
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"00000000000000000000000000000000", "000102030405060708090A0B0C0D0E0F", "5EBAC6E0054E166819AFF1CC6D346CDB"},
        {"000102030405060708090A0B0C0D0E0F", "00000000000000000000000000000000", "C11F22F20140505084483597E4370F43"},
        {"4706480851E61BE85D74BFB3FD956185", "83A2F8A288641FB9A4E9A5CC2F131C7D", "EE54D13EBCAE706D226BC3142CD40D4A"},
        {"28DBC3BC49FFD87DCFA509B11D422BE7", "B41E6BE2EBA84A148E2EED84593C5EC7", "9B9B7BFCD1813CB95D0B3618F40F5122"},
    };
    // CBC XORs the first plain block with the IV. With a zero IV and a single block that changes
    // nothing, so the result equals the bare block cipher's and the RFC's block vectors apply.
    const std::uint8_t zeroIv[16] = {};
    for (const auto& c : cases) {
        const auto key = FromHex(c.key);
        const auto plain = FromHex(c.plain);
        std::uint8_t out[16], back[16];
        // 16 bytes go in and the buffer holds just 16, so no padding block may be added. A failure
        // ends the test, since out would then hold nothing to compare.
        ASSERT_TRUE(crypto->SeedCbc(true, key.data(), zeroIv, plain.data(), 16, out));
        ASSERT_TRUE(crypto->SeedCbc(false, key.data(), zeroIv, out, 16, back));
        EXPECT_EQ(ToHex(out, 16), c.cipher) << c.key;
        EXPECT_EQ(ToHex(back, 16), c.plain) << c.key;
    }
}

TEST(Base64, EncodesAndRefusesWhatIsNotStrictBase64)
{
    // One, two and three bytes cover two, one and no padding signs. The last case is built with an
    // explicit length, as a plain literal would end at its zero byte; FF FE 00 splits into 63, 63,
    // 56, 0, giving "//4A".
    const struct {
        std::string raw;
        const char* text;
    } good[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& c : good) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.raw.data());
        EXPECT_EQ(Base64::Encode(bytes, c.raw.size()), c.text);
        const auto back = Base64::Decode(c.text, std::string(c.text).size());
        // Empty text must decode to an empty value, not to a missing one.
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(std::string(back->begin(), back->end()), c.raw);
    }
    // Four of these have a length divisible by four, so a length check alone would let them pass:
    // "Z===" carries only 6 bits, "Zg=a" and "Zg==Zg==" go on after padding, and "-" belongs to
    // the URL-safe alphabet.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zg=a", "Zm 9v", "Zm9v\n", "Zg==Zg==", "Zm-v"})
        EXPECT_FALSE(Base64::Decode(bad, std::string(bad).size()).has_value()) << bad;
}

}  // namespace
