// Relay framing: the received stream is cut at the NUL each sender writes, whatever the reads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/packet/RelayFramer.h"
#include "platform/text/Codepage.h"

namespace ov {
namespace {

using Result = RelayFramer::Result;

// Takes texts until Next reports something other than Frame, so an unfinished remainder stays in
// the framer for a later Append. Each text is copied because the next call overwrites the view.
std::vector<std::string> Drain(RelayFramer& framer)
{
    std::vector<std::string> out;
    std::string_view text;
    while (framer.Next(text) == Result::Frame)
        out.emplace_back(text);
    return out;
}

// Feeds `stream` in pieces ending at the given cut positions and returns every packet text cut.
std::vector<std::string> Feed(const std::string& stream, const std::vector<std::size_t>& cuts)
{
    RelayFramer framer;
    std::vector<std::string> out;
    std::size_t from = 0;
    auto take = [&](std::size_t to) {
        // The cuts must ascend and stay within the stream, or the unsigned `to - from` wraps
        // round. A cut at 0 or at the stream's end gives an empty piece, which must also report
        // NeedMore.
        EXPECT_EQ(framer.Append(stream.data() + from, to - from), Result::NeedMore);
        for (auto& t : Drain(framer))
            out.push_back(std::move(t));
        from = to;
    };
    for (std::size_t cut : cuts)
        take(cut);
    // The piece after the last cut; with no cuts this is the whole stream in one read.
    take(stream.size());
    return out;
}

// The inner "</PKT>" has no NUL after it, so a framer that ended packets at the closing tag would
// cut this one short.
const std::string kNested = "<PKT><GBN>3011</GBN><DATA><PKT><GBN>2</GBN><A>x</A></PKT></DATA><B>y</B></PKT>";

// Hangul, '%', junk before "<PKT>", a frame without "<PKT>", stray NULs and a nested packet.
std::string Stream()
{
    std::string s;
    // The NUL is added as a separate char because building a string from a literal stops at the
    // first NUL.
    s += std::string("<PKT><GBN>1</GBN><HNAME>삼성전자</HNAME></PKT>") + '\0';
    s += std::string("<PKT><RATE>12.5%</RATE></PKT>") + '\0';
    s += std::string("junk\r\n<PKT><GBN>900000</GBN></PKT>") + '\0';
    s += std::string("no packet here </PKT>") + '\0';
    // Directly after the previous NUL, so this makes an empty frame, which must yield no packet.
    s += '\0';
    s += kNested + '\0';
    s += std::string("<PKT><GBN>5</GBN></PKT>\r\n") + '\0';
    return s;
}

// Seven NULs end seven frames, but the one without "<PKT>" and the empty one give nothing, which
// leaves five texts. Junk before "<PKT>" and the line break after "</PKT>" are gone too.
const std::vector<std::string> kExpected = {
    "<PKT><GBN>1</GBN><HNAME>삼성전자</HNAME></PKT>",
    "<PKT><RATE>12.5%</RATE></PKT>",
    "<PKT><GBN>900000</GBN></PKT>",
    kNested,
    "<PKT><GBN>5</GBN></PKT>",
};

TEST(RelayFramer, EverySplitOfTheStreamYieldsThePacketsInOrder)
{
    const std::string stream = Stream();
    // Both ends are included, and some cuts fall inside the multi-byte Hangul characters.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ASSERT_EQ(Feed(stream, {cut}), kExpected);
    }
}

TEST(RelayFramer, OneByteAndRandomPiecesYieldThePacketsInOrder)
{
    const std::string stream = Stream();
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < stream.size(); ++i)
        everyByte.push_back(i);
    EXPECT_EQ(Feed(stream, everyByte), kExpected);

    // The fixed seed gives the same cuts on each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0;;) {
            // Steps of 1 to 40 bytes keep the cuts strictly ascending, with no empty piece.
            at += 1 + rng() % 40;
            if (at >= stream.size())
                break;
            cuts.push_back(at);
        }
        ASSERT_EQ(Feed(stream, cuts), kExpected) << "round " << round;
    }
}

TEST(RelayFramer, AFrameIsCutOnlyWhenItsNulArrives)
{
    RelayFramer framer;
    const std::string first = "<PKT><GBN>1</GBN></PKT>";
    framer.Append(first.data(), first.size());
    EXPECT_TRUE(Drain(framer).empty());  // split between "</PKT>" and its NUL
    const std::string rest = std::string(1, '\0') + "<PKT><GBN>2</GBN></PKT>" + '\0';
    framer.Append(rest.data(), rest.size());
    EXPECT_EQ(Drain(framer), (std::vector<std::string>{first, "<PKT><GBN>2</GBN></PKT>"}));
    EXPECT_EQ(framer.Buffered(), 0u);
}

TEST(RelayFramer, BytesPastTheLimitOverflowAndTheFramerStartsAfresh)
{
    RelayFramer framer(1024);
    // 11 bytes of tags and 1000 of filler make 1011, still within 1024; the next 100 would make
    // 1111.
    const std::string open = "<PKT><DATA>" + std::string(1000, 'x');
    EXPECT_EQ(framer.Append(open.data(), open.size()), Result::NeedMore);
    EXPECT_EQ(framer.Append(open.data(), 100), Result::Overflow);
    EXPECT_EQ(framer.Buffered(), 0u);
    // The owner re-opens the connection; the same framer serves it.
    const std::string next = std::string("<PKT><GBN>1</GBN></PKT>") + '\0';
    EXPECT_EQ(framer.Append(next.data(), next.size()), Result::NeedMore);
    EXPECT_EQ(Drain(framer), std::vector<std::string>{"<PKT><GBN>1</GBN></PKT>"});
    // A frame just under the limit still passes, in any pieces.
    const std::string big = "<PKT><D>" + std::string(1000, 'y') + "</D></PKT>" + '\0';
    // 8 + 1000 + 10 bytes and the NUL make 1019, just under 1024.
    for (char c : big)
        ASSERT_EQ(framer.Append(&c, 1), Result::NeedMore);
    EXPECT_EQ(Drain(framer).size(), 1u);
}

// The frames that end before the overflowing bytes are cut whether they came in the same read or
// an earlier one; only the unfinished rest is dropped.
TEST(RelayFramer, FramesBeforeAnOverflowArriveHoweverTheReadsFall)
{
    const std::string frame = std::string("<PKT><GBN>5001</GBN></PKT>") + '\0';
    const std::string flood = "<PKT><DT>" + std::string(2000, '1');
    // The frame is 27 bytes, so the splits are 0, 13, 27 and 37: all in one read, mid-frame, right
    // after its NUL, and ten bytes into the flood.
    for (std::size_t split : {std::size_t(0), frame.size() / 2, frame.size(), frame.size() + 10}) {
        RelayFramer framer(1024);
        const std::string stream = frame + flood;
        std::vector<std::string> got;
        Result last = Result::NeedMore;
        for (auto [from, to] : {std::pair{std::size_t(0), split}, std::pair{split, stream.size()}}) {
            if (from == to)
                continue;
            last = framer.Append(stream.data() + from, to - from);
            // Drained even after an Overflow result, since the finished frame may have come in
            // that same read.
            for (auto& f : Drain(framer))
                got.push_back(f);
            if (last == Result::Overflow)
                break;
        }
        EXPECT_EQ(last, Result::Overflow) << split;
        EXPECT_EQ(got, std::vector<std::string>{"<PKT><GBN>5001</GBN></PKT>"}) << split;
        EXPECT_EQ(framer.Buffered(), 0u) << split;
    }
}

TEST(RelayFramer, EncodeWritesUtf8AndOneNul)
{
    Packet ui(ov::kind::kRelayLogin);
    ui.AddTag("HNAME", u"삼성");
    const std::string expected = std::string("<PKT><GBN>1</GBN><HNAME>삼성</HNAME></PKT>") + '\0';
    // The string comparison covers the final NUL as well, because it goes by length.
    EXPECT_EQ(RelayFramer::Encode(ui), expected);

    EnginePacket engine(ov::kind::kRelayLogin);
    engine.AddTag("HNAME", ovp::Utf8ToCp949("삼성"));
    // The CP949 packet must encode to the same UTF-8 bytes as the UTF-16 one.
    EXPECT_EQ(RelayFramer::Encode(engine), expected);
}

TEST(RelayFramer, CutTextsBecomePacketsOfEitherVariant)
{
    const std::string text = "<PKT><GBN>7</GBN><HNAME>카카오</HNAME><R>5%</R></PKT>";
    const Packet ui = RelayFramer::ToPacket(text);
    EXPECT_EQ(ui.GetGBN(), PacketKind{7});
    EXPECT_EQ(ui.GetTag("HNAME"), u"카카오");
    // Conversion to a packet turns '%' into the full-width sign U+FF05, while the cut text still
    // holds the plain one.
    EXPECT_EQ(ui.GetTag("R"), u"5\uFF05");
    const EnginePacket engine = RelayFramer::ToEnginePacket(text);
    EXPECT_EQ(engine.GetTag("HNAME"), ovp::Utf8ToCp949("카카오"));
    // A3 A5 is that same full-width sign in CP949.
    EXPECT_EQ(engine.GetTag("R"), "5\xA3\xA5");
}

}  // namespace
}  // namespace ov
