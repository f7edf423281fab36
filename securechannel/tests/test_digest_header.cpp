// The digest header: what is accepted, what is refused with which code, and the sizes.
#include "securechannel/CyphaneS.h"
#include "securechannel/DigestHeader.h"
#include "securechannel/Has160.h"
#include "securechannel/tests/HexTestSupport.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace cyphane;

namespace {

std::string EvpHex(const std::string& text, const EVP_MD* md)
{
    std::uint8_t d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(text.data(), text.size(), d, &n, md, nullptr);
    return ToHex(d, n);
}

std::string Md5Hex(const std::string& text)
{
    return EvpHex(text, EVP_md5());
}

struct Parsed {
    int rc;
    std::string text;
    int id;
};

// Runs the parser on a message and gathers code, text and digest id. The vector is one byte larger
// than the size passed on, so out.data() is a real pointer even for size 0. The text is taken only
// on success, since textLen may still be -1 after a refusal.
Parsed Parse(const std::string& message, int outSize = 4096)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outSize) + 1, 0);
    int textLen = -1;
    DigestRecord record;
    const int rc = DigestHeader::ParseDigestHeader(out.data(), outSize, textLen, record,
                                                   reinterpret_cast<const std::uint8_t*>(message.data()),
                                                   static_cast<int>(message.size()));
    return {rc, rc == 0 ? std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(textLen)) : "",
            record.digestId};
}

TEST(DigestHeader, ParseTable)
{
    const std::string text = "PWD\n";
    const std::string has = Has160Hex(text);
    std::string lower = has;
    // Turns the first letter of the digest into lower case. The digest of the chosen text must
    // contain a letter from A to F for this, so keep that in mind when changing the text.
    lower[std::strcspn(lower.c_str(), "ABCDEF")] += 'a' - 'A';
    std::string wrong = has;
    // Swaps the first digit for another valid one, so the header stays well formed and only the
    // comparison can fail.
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    // A header is a four-character tag, five digits, a space, the hex digest and one more byte.
    // The SHA-1 row has the right length of 40 digits, so it fails by value alone. The HAS row
    // with count 00032 carries a correct MD5 and is refused because the count does not belong to
    // its tag. The id column is compared for accepted rows only.
    const struct {
        const char* what;
        std::string message;
        int rc;
        int id;
    } cases[] = {
        {"HAS with its HAS-160", "HAS 00040 " + has + " " + text, CY_OK, 102},
        {"SHA carries HAS-160 too", "SHA 00040 " + has + " " + text, CY_OK, 103},
        {"MD5 with its MD5", "MD5 00032 " + Md5Hex(text) + " " + text, CY_OK, 101},
        {"byte after the digits unchecked", "HAS 00040 " + has + "X" + text, CY_OK, 102},
        {"one lower-case digit", "HAS 00040 " + lower + " " + text, CY_E_DIGEST, 0},
        {"digest of another text", "HAS 00040 " + wrong + " " + text, CY_E_DIGEST, 0},
        {"SHA is not SHA-1", "SHA 00040 " + EvpHex(text, EVP_sha1()) + " " + text, CY_E_DIGEST, 0},
        {"unknown tag", "SHA1 0040 " + has + " " + text, CY_E_UNEXPECTED, 0},
        {"letter in the count", "HAS 0004O " + has + " " + text, CY_E_DIGEST, 0},
        {"count without its space", "HAS 00040-" + has + " " + text, CY_E_DIGEST, 0},
        {"count that does not fit the tag", "HAS 00032 " + Md5Hex(text) + " " + text, CY_E_DIGEST, 0},
        {"shorter than the header", "HAS 00040 " + has.substr(0, 30), CY_E_DIGEST, 0},
        {"only a tag", "HAS ", CY_E_DIGEST, 0},
        {"nothing", "", CY_E_DIGEST, 0},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(c.message);
        EXPECT_EQ(p.rc, c.rc) << c.what;
        if (c.rc == CY_OK) {
            EXPECT_EQ(p.text, text) << c.what;
            EXPECT_EQ(p.id, c.id) << c.what;
        }
    }
}

TEST(DigestHeader, TextLongerThanTheOutputGivesBufferError)
{
    const std::string text = "0123456789";
    const std::string message = "HAS 00040 " + Has160Hex(text) + " " + text;
    // Ten characters fit an output of exactly 10, so the size asked for does not count a
    // terminating zero.
    EXPECT_EQ(Parse(message, 10).rc, CY_OK);
    EXPECT_EQ(Parse(message, 9).rc, CY_E_BUFFER);
}

TEST(DigestHeader, BuildRoundTripsAndChecksSizeAndId)
{
    const std::string text = "HELLO CYSP 3.1\n\n";
    const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
    for (int id : {DigestHeader::kMd5, DigestHeader::kHas, DigestHeader::kSha}) {
        // 10 bytes of tag and count, the hex digits and one separator: 10 + 32 + 1 = 43 for MD5
        // and 10 + 40 + 1 = 51 for the two HAS-160 tags.
        const int need = id == DigestHeader::kMd5 ? 43 : 51;
        std::vector<std::uint8_t> out(64, 0);
        int headerLen = 0;
        EXPECT_EQ(DigestHeader::BuildDigestHeader(out.data(), need - 1, headerLen, t, 16, id), CY_E_BUFFER) << id;
        ASSERT_EQ(DigestHeader::BuildDigestHeader(out.data(), need, headerLen, t, 16, id), CY_OK) << id;
        EXPECT_EQ(headerLen, need);
        const std::string message =
            std::string(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(headerLen)) + text;
        const Parsed p = Parse(message);
        EXPECT_EQ(p.rc, CY_OK) << id;
        EXPECT_EQ(p.id, id);
        EXPECT_EQ(p.text, text);
    }
    std::uint8_t out[64];
    int headerLen = 0;
    // 104 and 100 are the neighbours of the known ids 101 to 103. A buffer of 64 bytes is large
    // enough, so the id is the one reason for refusal.
    EXPECT_EQ(DigestHeader::BuildDigestHeader(out, 64, headerLen, t, 16, 104), CY_E_DIGEST_ID);
    int len = 0;
    EXPECT_EQ(DigestHeader::ComputeDigest(out, 64, len, t, 16, 100), CY_E_DIGEST_ID);
    // The SHA id yields the 20 bytes of HAS-160, so 19 is one short, while MD5 fits its 16 bytes
    // exactly.
    EXPECT_EQ(DigestHeader::ComputeDigest(out, 19, len, t, 16, DigestHeader::kSha), CY_E_BUFFER);
    EXPECT_EQ(DigestHeader::ComputeDigest(out, 16, len, t, 16, DigestHeader::kMd5), CY_OK);
    EXPECT_EQ(len, 16);
}

TEST(DigestHeader, LengthFieldTable)
{
    // A field is exactly five digits and a space, 6 bytes in all. The last row has the space in
    // memory but only 5 bytes available, so the parser must not look at it. A sign is refused too,
    // although a general number parser would take "-0032".
    const struct {
        const char* field;
        std::size_t avail;
        int value;
    } cases[] = {
        {"00032 ", 6, 32},          {"99999 x", 7, 99999},      {"00000 ", 6, 0},           {"0003a ", 6, CY_E_DIGEST},
        {"00032x", 6, CY_E_DIGEST}, {"-0032 ", 6, CY_E_DIGEST}, {"00032 ", 5, CY_E_DIGEST},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestHeader::ParseLengthField(c.field, c.avail), c.value) << c.field << " avail " << c.avail;
}

}  // namespace
