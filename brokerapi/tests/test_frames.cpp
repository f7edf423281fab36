// Frame layout, cutting, fragmentation, bounded decompression and the encrypt/compress order.
// Byte fixtures are written out from the frame layout by hand, never produced by the encoder.
#include <gtest/gtest.h>

#include <string>

#include "brokerapi/frames/FragmentPlan.h"
#include "brokerapi/frames/FrameCutter.h"
#include "brokerapi/frames/FrameDecoder.h"
#include "brokerapi/frames/FrameEncoder.h"
#include "brokerapi/frames/LzoCodec.h"
#include "brokerapi/frames/PacketTrace.h"
#include "brokerapi/frames/WireFrame.h"
#include "platform/text/Codepage.h"

using namespace vexa;

namespace {

Bytes B(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// Stands in for the secure session: "encrypts" by prefixing a tag and flipping bits, so the
// plaintext never appears as such in its output.
class FakeCipher : public FrameCipher {
public:
    bool up = true;
    std::size_t grow = 0;  // extra bytes the encryption adds beyond the tag
    bool established() const override { return up; }
    bool encrypt(ByteView plain, Bytes& out, std::size_t maxOut) override
    {
        out = {'E', 'N', 'C'};
        for (auto b : plain)
            out.push_back(std::uint8_t(b ^ 0x5A));
        out.resize(out.size() + grow, 0);
        return out.size() <= maxOut;
    }
    bool decrypt(ByteView enc, Bytes& out) override
    {
        if (enc.size() < 3 || enc[0] != 'E')
            return false;
        out.clear();
        for (std::size_t i = 3; i < enc.size() - grow; ++i)
            out.push_back(std::uint8_t(enc[i] ^ 0x5A));
        return true;
    }
};

}  // namespace

TEST(WireFrame, LayoutMatchesTheFrameTable)
{
    // Keep-alive registration after a connect: type 'A', flags 3, id 0, payload "IJ_|999;".
    const Bytes expected = {0x02, 0x00, 0x0B, 0x03, 0x00, 'A', 'I', 'J', '_', '|', '9', '9', '9', ';', 0x03};
    EXPECT_EQ(*WireFrame::Build(0x03, 0, 'A', B("IJ_|999;")), expected);
    // Length is big-endian: a 300-byte payload gives L = 303 = 0x012F.
    auto big = *WireFrame::Build(0x21, 9, 'E', Bytes(300, 'x'));
    ASSERT_EQ(big.size(), 304u + 3);
    EXPECT_EQ(big[1], 0x01);
    EXPECT_EQ(big[2], 0x2F);
    EXPECT_EQ(big.back(), 0x03);
    EXPECT_FALSE(WireFrame::Build(0x03, 0, 'E', Bytes(0xFFFF - 2, 0)).has_value());
}

TEST(FrameCutter, CutsWholeFramesAndWaitsForTheRest)
{
    const Bytes one = {0x02, 0x00, 0x05, 0x03, 0x07, 'P', 'o', 'k', 0x03};
    const Bytes empty = {0x02, 0x00, 0x03, 0x03, 0x00, 'F', 0x03};  // L = 3: empty payload
    FrameCutter c;
    Bytes both = one;
    both.insert(both.end(), empty.begin(), empty.end());
    both.push_back(0x02);  // a third frame begins
    c.append(both);
    Bytes inner;
    ASSERT_EQ(c.next(inner), FrameCutter::Status::Frame);
    EXPECT_EQ(inner, Bytes({0x00, 0x05, 0x03, 0x07, 'P', 'o', 'k'}));
    ASSERT_EQ(c.next(inner), FrameCutter::Status::Frame);
    EXPECT_EQ(WireFrame::ParseInner(inner)->payload.size(), 0u);
    EXPECT_EQ(c.next(inner), FrameCutter::Status::NeedMore);
    // The rest of the third frame arrives in a second read.
    c.append(Bytes({0x00, 0x04, 0x03, 0x01, 'E', 'z', 0x03}));
    ASSERT_EQ(c.next(inner), FrameCutter::Status::Frame);
    EXPECT_EQ(inner.back(), 'z');
    EXPECT_EQ(c.buffered(), 0u);
    EXPECT_EQ(c.room(), 102399u);
}

TEST(FrameCutter, FramingErrorsAreReported)
{
    struct Case {
        Bytes bytes;
        FrameCutter::Status status;
    } cases[] = {
        {{0x05, 0x00, 0x03, 0x03, 0x00, 'F', 0x03}, FrameCutter::Status::BadStart},
        {{0x02, 0x00, 0x03, 0x03, 0x00, 'F', 0x04}, FrameCutter::Status::BadEnd},
        {{0x02, 0x00, 0x03, 0x03}, FrameCutter::Status::NeedMore},
        {{0x02, 0x00, 0x00, 0x03, 0x00}, FrameCutter::Status::BadLength},  // no room for the head
    };
    for (const auto& tc : cases) {
        FrameCutter c;
        c.append(tc.bytes);
        Bytes inner;
        EXPECT_EQ(c.next(inner), tc.status);
    }
}

TEST(FragmentPlan, RequestPiecesFollowTheTable)
{
    struct Piece {
        std::size_t size;
        std::uint8_t flags;
    };
    struct Case {
        const char* name;
        std::uint8_t flags;
        std::size_t n;
        std::size_t P;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"fits exactly", 0x00, 3065, 3070, {{3065, 0x03}}},
        {"one over", 0x00, 3066, 3070, {{3065, 0x01}, {1, 0x03}}},
        {"two pieces exactly", 0x00, 6130, 3070, {{3065, 0x01}, {3065, 0x02}, {0, 0x03}}},
        {"P=512 compressed", 0x20, 1100, 512, {{507, 0x21}, {507, 0x02}, {86, 0x03}}},
        {"P=512 fits", 0x20, 507, 512, {{507, 0x23}}},
        {"encrypted never cut", 0x10, 560, 512, {{560, 0x13}}},
        {"encrypted+compressed never cut", 0x30, 7000, 3070, {{7000, 0x33}}},
    };
    for (const auto& tc : cases) {
        auto plan = FragmentPlan::ForRequest(tc.flags, tc.n, tc.P);
        ASSERT_EQ(plan.size(), tc.pieces.size()) << tc.name;
        std::size_t off = 0;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].offset, off) << tc.name << " piece " << i;
            EXPECT_EQ(plan[i].size, tc.pieces[i].size) << tc.name << " piece " << i;
            EXPECT_EQ(plan[i].flags, tc.pieces[i].flags) << tc.name << " piece " << i;
            off += plan[i].size;
        }
        EXPECT_EQ(off, tc.n) << tc.name;
    }
    // Registration texts keep the head's flags in every frame at the fixed 3070 piece.
    auto text = FragmentPlan::ForRealText(0x00, 3066);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0].flags, 0x01);
    EXPECT_EQ(text[1].flags, 0x03);
}

TEST(FrameCodec, EncryptsThenCompressesAndReverses)
{
    FakeCipher cipher;
    const Bytes plain = B("SECRET-ACCOUNT-PASSWORD-0000-SECRET-ACCOUNT-PASSWORD");
    auto enc = FrameEncoder::Encode(0x33, 42, 'E', plain, &cipher);
    ASSERT_EQ(enc.error, 0);
    EXPECT_EQ(enc.wire[3], 0x33);
    EXPECT_EQ(enc.wire[4], 42);
    // The wire payload is LZO of the encrypted bytes, not the other way round.
    Bytes wirePayload(enc.wire.begin() + 6, enc.wire.end() - 1);
    Bytes unpacked;
    ASSERT_EQ(LzoCodec::Decompress(wirePayload, 5120, unpacked), LzoCodec::Result::Ok);
    Bytes expectEnc;
    cipher.encrypt(plain, expectEnc, 5120);
    EXPECT_EQ(unpacked, expectEnc);
    EXPECT_EQ(std::search(enc.wire.begin(), enc.wire.end(), plain.begin(), plain.begin() + 6), enc.wire.end());

    Bytes inner(enc.wire.begin() + 1, enc.wire.end() - 1);
    auto dec = FrameDecoder::DecodeReply(inner, &cipher);
    ASSERT_TRUE(dec);
    auto v = WireFrame::ParseInner(*dec);
    EXPECT_EQ(Bytes(v->payload.begin(), v->payload.end()), plain);
    EXPECT_EQ(v->length, plain.size() + 3);  // rewritten for the plain payload
}

TEST(FrameCodec, EncryptFlaggedFramesNeverGoInClear)
{
    FakeCipher cipher;
    cipher.up = false;
    EXPECT_EQ(FrameEncoder::Encode(0x13, 1, 'E', B("pw"), &cipher).error, -17);
    EXPECT_EQ(FrameEncoder::Encode(0x13, 1, 'E', B("pw"), nullptr).error, -17);
    cipher.up = true;
    // The fake adds a 3-byte tag: 5117 bytes encrypt into exactly 5120, 5118 no longer fit.
    EXPECT_EQ(FrameEncoder::Encode(0x13, 1, 'E', Bytes(5118, 'x'), &cipher).error, -17);
    EXPECT_EQ(FrameEncoder::Encode(0x13, 1, 'E', Bytes(5117, 'x'), &cipher).error, 0);
}

TEST(FrameCodec, DecompressionIsBoundedByThePathsRoom)
{
    // A literal-only LZO1X stream written by hand: 0x16 = 17 + 5 literals, then the end marker.
    const Bytes hello = {0x16, 'h', 'e', 'l', 'l', 'o', 0x11, 0x00, 0x00};
    Bytes inner = WireFrame::BuildInner(0x23, 5, 'E', hello);
    auto dec = FrameDecoder::DecodeReply(inner, nullptr);
    ASSERT_TRUE(dec);
    EXPECT_EQ(*dec, Bytes({0x00, 0x08, 0x23, 0x05, 'E', 'h', 'e', 'l', 'l', 'o'}));

    const Bytes big5121 = LzoCodec::Compress(Bytes(5121, 'a'));
    const Bytes big10236 = LzoCodec::Compress(Bytes(10236, 'a'));
    const Bytes big10237 = LzoCodec::Compress(Bytes(10237, 'a'));
    EXPECT_FALSE(FrameDecoder::DecodeReply(WireFrame::BuildInner(0x23, 1, 'E', big5121), nullptr));
    EXPECT_TRUE(
        FrameDecoder::DecodeReply(WireFrame::BuildInner(0x23, 1, 'E', LzoCodec::Compress(Bytes(5120, 'a'))), nullptr));
    EXPECT_TRUE(FrameDecoder::DecodeRealTime(WireFrame::BuildInner(0x23, 0, 'D', big10236)));
    EXPECT_FALSE(FrameDecoder::DecodeRealTime(WireFrame::BuildInner(0x23, 0, 'D', big10237)));

    // Not LZO at all, or not decryptable: the head stays, the payload becomes empty.
    auto junk = FrameDecoder::DecodeReply(WireFrame::BuildInner(0x23, 1, 'P', B("\x01\x02zz")), nullptr);
    ASSERT_TRUE(junk);
    EXPECT_EQ(*junk, Bytes({0x00, 0x03, 0x23, 0x01, 'P'}));
    auto noKey = FrameDecoder::DecodeReply(WireFrame::BuildInner(0x13, 1, 'E', B("ENCxx")), nullptr);
    EXPECT_EQ(noKey->size(), 5u);
    // Real-time frames are never decrypted.
    auto rt = FrameDecoder::DecodeRealTime(WireFrame::BuildInner(0x13, 0, 'D', B("abc")));
    EXPECT_EQ(rt->size(), 8u);
}

TEST(PacketTrace, CopiesNeverCarryEncryptedPlaintext)
{
    const Bytes plain = WireFrame::BuildInner(0x03, 4, 'E', B("ACCOUNT-PW"));
    const Bytes secret = WireFrame::BuildInner(0x13, 4, 'E', B("ACCOUNT-PW"));
    EXPECT_EQ(PacketTrace::CopyOf(plain), plain);
    EXPECT_EQ(PacketTrace::CopyOf(secret), Bytes(secret.begin(), secret.begin() + 5));  // head only
    Bytes received = secret;
    received[2] |= 0x80;
    EXPECT_EQ(PacketTrace::CopyOf(received).size(), 5u);
    // A local error: length 0, flags 0, the id, 'Q', then "%05d" and the text.
    const Bytes expected = [] {
        Bytes b = {0, 0, 0, 255, 'Q', '-', '0', '0', '1', '3'};
        const std::string t = ovp::Utf8ToCp949("Request ID가 부족합니다.");
        b.insert(b.end(), t.begin(), t.end());
        return b;
    }();
    EXPECT_EQ(PacketTrace::LocalErrorCopy(255, -13), expected);
}
