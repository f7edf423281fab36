// CMyQueue reassembles the engine's CP949 pieces into packets; the lock objects serialise threads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/packet/CMyQueue.h"
#include "common/sync/CMyCsLock.h"
#include "common/sync/CMyLock.h"
#include "common/sync/CMyMutex.h"
#include "platform/text/Codepage.h"

namespace ov {
namespace {

// Source literals are UTF-8, so Hangul must pass through here before it is pushed. ASCII has the
// same bytes in CP949, which is why most cases push their literals as they stand.
std::string Cp949(const std::string& utf8)
{
    return ovp::Utf8ToCp949(utf8);
}

// Pops until Pop returns null, so afterwards Buffered() counts only bytes that do not yet form a
// packet. The tests therefore call this before they check Buffered().
std::vector<std::u16string> PopAll(CMyQueue& q)
{
    std::vector<std::u16string> out;
    while (auto p = q.Pop())
        out.push_back(p->GetText());
    return out;
}

// Joins std::string parts, whose lengths are stored, so a NUL inside one survives. A single
// literal with an embedded NUL would be cut there when converted from const char*.
std::string Bytes(std::initializer_list<std::string> parts)
{
    std::string s;
    for (const auto& p : parts)
        s += p;
    return s;
}

// Built from a count and a character, because std::string("\0") would be empty.
const std::string kZ(1, '\0');

// "<PKT" plus NUL is 4 + 1 = 5 bytes: no packet comes out and all 5 stay. In "<P", NUL, "KT>", NUL
// the NUL at index 2 is passed over and the one at index 6 ends the packet. All 7 bytes leave the
// queue, but the text stops at the inner NUL and reads "<P".
TEST(CMyQueue, PopRules)
{
    const struct {
        const char* name;
        std::string pushed;
        std::vector<std::u16string> popped;
        // Bytes of an unfinished packet that must stay queued, such as 7 for "<PKT><G".
        std::size_t left;
    } cases[] = {
        {"five bytes ending in NUL", Bytes({"<PKT", kZ}), {}, 5},
        {"a NUL in the first five bytes does not cut", Bytes({"<P", kZ, "KT>", kZ}), {u"<P"}, 0},
        {"a whole text and the start of the next",
         Bytes({"<PKT><GBN>1</GBN></PKT>", kZ, "<PKT><G"}),
         {u"<PKT><GBN>1</GBN></PKT>"},
         7},
        {"extra NULs go with the packet",
         Bytes({"<PKT>a</PKT>", kZ, kZ, kZ, "<PKT>b</PKT>", kZ}),
         {u"<PKT>a</PKT>", u"<PKT>b</PKT>"},
         0},
        {"percent stored full-width", Bytes({"<PKT><R>5%</R></PKT>", kZ}), {u"<PKT><R>5\uFF05</R></PKT>"}, 0},
        {"CP949 text read into UTF-16",
         Bytes({Cp949("<PKT><HNAME>삼성전자</HNAME></PKT>"), kZ}),
         {u"<PKT><HNAME>삼성전자</HNAME></PKT>"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMyQueue q;
        ASSERT_TRUE(q.Push(c.pushed.data(), c.pushed.size()));
        EXPECT_EQ(PopAll(q), c.popped);
        EXPECT_EQ(q.Buffered(), c.left);
    }
}

// Several packets of the engine, Hangul and a long list among them, as one CP949 stream.
std::string EngineStream(std::vector<std::u16string>& expected)
{
    std::string stream;
    std::string longList;
    // A row is 17 bytes in CP949 (two for each Hangul syllable) plus one to four digits, so 6000
    // rows make 102000 + 22890 = 124890 bytes, well over the size the caller asserts.
    for (int i = 0; i < 6000; ++i)
        longList += "005930|삼성전자|" + std::to_string(i) + "\n";
    const std::string texts[] = {
        "<PKT><GBN>1002</GBN><MSG>매수 체결</MSG></PKT>",
        "<PKT><GBN>1003</GBN><DATA>" + longList + "</DATA></PKT>",
        "<PKT><GBN>1004</GBN><R_MSG>수익률 5%</R_MSG></PKT>",
        "<PKT><GBN>1001</GBN></PKT>",
    };
    for (const auto& t : texts) {
        stream += Cp949(t) + kZ;
        // The expected text goes through Packet as well, so that a change made on storing, such as
        // the full-width percent sign, appears on both sides of the comparison.
        expected.push_back(Packet(ovp::Utf8ToUtf16(t)).GetText());
    }
    return stream;
}

TEST(CMyQueue, RandomPiecesOfAtMost4096BytesAreReassembled)
{
    std::vector<std::u16string> expected;
    const std::string stream = EngineStream(expected);
    ASSERT_GT(stream.size(), 81960u);  // the long list needs the queue to grow
    // The fixed seed makes a failure repeatable. The generator lives outside the loop, so each
    // round goes on with new cuts.
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        CMyQueue q;
        std::vector<std::u16string> got;
        for (std::size_t at = 0; at < stream.size();) {
            // Draws 1 to kMaxPiece bytes and caps the last piece at what is left. A cut may fall
            // anywhere, even between the two bytes of a Hangul syllable.
            const std::size_t n = std::min<std::size_t>(1 + rng() % CMyQueue::kMaxPiece, stream.size() - at);
            ASSERT_TRUE(q.Push(stream.data() + at, n));
            // Finished packets leave after each piece, but the long list has to stay queued in
            // full until its NUL arrives.
            for (auto& t : PopAll(q))
                got.push_back(std::move(t));
            at += n;
        }
        ASSERT_EQ(got, expected) << "round " << round;
        EXPECT_EQ(q.Buffered(), 0u);
    }
}

TEST(CMyQueue, OversizedPieceIsRefusedAndTheNextPacketReads)
{
    // In the first case the refused piece holds the NUL of its packet, so the next packet reads at
    // once. In the second the queue must also discard the 300 'y' bytes up to the NUL, or they
    // would surface as a packet of their own.
    const struct {
        const char* name;
        std::string refused;  // pushed after the start of an unfinished packet
        std::string after;    // the rest of the stream
    } cases[] = {
        {"a piece that ends its packet", std::string(5000, 'x') + kZ, "<PKT><GBN>2</GBN></PKT>" + kZ},
        {"a piece in the middle of its packet", std::string(5000, 'x'),
         std::string(300, 'y') + kZ + "<PKT><GBN>2</GBN></PKT>" + kZ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMyQueue q;
        // One complete packet and the start of another. The refusal must keep the first and drop
        // the 11 bytes of the second.
        const std::string first = "<PKT><GBN>1</GBN></PKT>" + kZ + "<PKT><DATA>";
        ASSERT_TRUE(q.Push(first.data(), first.size()));
        EXPECT_FALSE(q.Push(c.refused.data(), c.refused.size()));
        ASSERT_TRUE(q.Push(c.after.data(), c.after.size()));
        EXPECT_EQ(PopAll(q), (std::vector<std::u16string>{u"<PKT><GBN>1</GBN></PKT>", u"<PKT><GBN>2</GBN></PKT>"}));
        EXPECT_EQ(q.Buffered(), 0u);
    }
}

TEST(CMyQueue, AnEmptyPieceAddsNothingWhateverTheState)
{
    // A copy-data message may come without data: no bytes and no buffer.
    const std::string head = "<PKT><GBN>1</GBN>";
    const std::string tail = "</PKT>" + kZ + "<PKT><GBN>2</GBN></PKT>" + kZ;
    const std::string oversized(5000, 'x');
    const struct {
        const char* name;
        bool afterRefusal;  // the queue is skipping to the next NUL
        std::vector<std::u16string> popped;
    } cases[] = {
        {"while assembling a packet", false, {u"<PKT><GBN>1</GBN></PKT>", u"<PKT><GBN>2</GBN></PKT>"}},
        {"while skipping a refused packet", true, {u"<PKT><GBN>2</GBN></PKT>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMyQueue q;
        ASSERT_TRUE(q.Push(head.data(), head.size()));
        if (c.afterRefusal) {
            EXPECT_FALSE(q.Push(oversized.data(), oversized.size()));
        }
        // Both forms of an empty piece count as success, with or without a buffer, and neither may
        // end the skipping.
        EXPECT_TRUE(q.Push(nullptr, 0));
        EXPECT_TRUE(q.Push(head.data(), 0));
        // No NUL has followed the head yet, so there is nothing to pop in either state.
        EXPECT_EQ(q.Pop(), nullptr);
        // The first NUL of the tail completes the head's packet in one case and ends the skipping
        // in the other, hence two packets or one.
        ASSERT_TRUE(q.Push(tail.data(), tail.size()));
        EXPECT_EQ(PopAll(q), c.popped);
        EXPECT_EQ(q.Buffered(), 0u);
    }
}

TEST(CMyQueue, APacketPastTheLimitIsDroppedAndTheQueueReadsOnAfterItsNul)
{
    // The start takes 11 bytes. Three pieces make 11 + 3 * 4096 = 12299, which is under the limit,
    // while a fourth would make 16395 and pass it.
    CMyQueue q(16384);
    const std::string start = "<PKT><DATA>";
    ASSERT_TRUE(q.Push(start.data(), start.size()));
    const std::string piece(4096, 'z');
    int refused = 0;
    for (int i = 0; i < 8; ++i)
        refused += q.Push(piece.data(), piece.size()) ? 0 : 1;
    // Only one refusal is required, so the test does not fix how the pieces after it are answered.
    EXPECT_GE(refused, 1);
    EXPECT_LE(q.Buffered(), 16384u);
    // The first NUL closes the dropped packet, and reading resumes right behind it.
    const std::string end = "</DATA></PKT>" + kZ + "<PKT><GBN>9</GBN></PKT>" + kZ;
    q.Push(end.data(), end.size());
    EXPECT_EQ(PopAll(q), std::vector<std::u16string>{u"<PKT><GBN>9</GBN></PKT>"});
}

TEST(Locks, MutexIsReentrantAndSerialisesThreads)
{
    CMyMutex mutex;
    {
        // This scope must close before the threads start: a hold left on this thread would block
        // them, and join would not return.
        CMyLock outer(&mutex);
        CMyLock inner(&mutex);  // the same thread may take it again
    }
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CMyLock hold(&mutex);
                // A plain read and write on a non-atomic variable: without the lock two threads
                // could read the same value and an increment would be lost. 4 * 10000 = 40000
                // therefore needs every step to be exclusive.
                counter = counter + 1;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 40000);
}

TEST(Locks, CriticalSectionLockAndTheEmptyBase)
{
    CriticalSection section;
    {
        CMyCsLock outer(&section);
        CMyCsLock inner(&section);
    }
    EXPECT_TRUE(section.try_lock());
    // Gives back the hold that the successful try_lock took.
    section.unlock();

    CMySemaphore base;  // holds nothing: nothing to wait for, nothing to release
    EXPECT_FALSE(base.Wait());
    EXPECT_FALSE(base.Unlock());
    // The lock object must also get through construction and the end of its scope when Wait and
    // Unlock return false.
    CMyLock none(&base);
}

}  // namespace
}  // namespace ov
