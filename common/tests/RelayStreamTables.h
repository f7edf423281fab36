#pragma once
// The framing and overflow tables that every user of the shared relay transport must pass: the
// engine's relay session and the test client of common/tests run the same cases against the one
// class. A user plugs in how it feeds one read and which packet texts (UTF-8) it handed on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ov::test {

struct RelayUser {
    std::function<void()> reset;                     // a fresh connection
    std::function<bool(const std::string&)> feed;    // one read; false: dropped
    std::function<std::vector<std::string>()> take;  // texts handed on since the last take
};

inline std::string Nul(std::string s)
{
    s.push_back('\0');
    return s;
}

struct FramingCase {
    const char* name;
    std::string stream;
    std::vector<std::string> frames;
};

inline std::vector<FramingCase> FramingCases()
{
    const std::string inner = "<PKT><GBN>5002</GBN><STG><PKT><GBN>1</GBN><HNAME>삼성전자</HNAME></PKT></STG></PKT>";
    return {
        {"two frames back to back",
         Nul("<PKT><GBN>5002</GBN><PROC>1</PROC></PKT>") + Nul("<PKT><GBN>900000</GBN><DT>20261214090000</DT></PKT>"),
         {"<PKT><GBN>5002</GBN><PROC>1</PROC></PKT>", "<PKT><GBN>900000</GBN><DT>20261214090000</DT></PKT>"}},
        {"a value holding a whole packet arrives whole", Nul(inner), {inner}},
        {"junk, a stray NUL and a frame without its end are dropped",
         Nul("garbage") + Nul("") + Nul("<PKT><GBN>5002</GBN>") +
             Nul("<PKT><GBN>5003</GBN><HNAME>카카오</HNAME></PKT>"),
         {"<PKT><GBN>5003</GBN><HNAME>카카오</HNAME></PKT>"}},
    };
}

// Every case split into two reads at every byte position, then byte by byte.
inline void RunFramingTable(const RelayUser& user)
{
    for (const auto& c : FramingCases()) {
        for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
            user.reset();
            ASSERT_TRUE(user.feed(c.stream.substr(0, cut))) << c.name << " cut " << cut;
            ASSERT_TRUE(user.feed(c.stream.substr(cut))) << c.name << " cut " << cut;
            ASSERT_EQ(user.take(), c.frames) << c.name << " cut " << cut;
        }
        user.reset();
        for (char b : c.stream)
            ASSERT_TRUE(user.feed(std::string(1, b))) << c.name;
        ASSERT_EQ(user.take(), c.frames) << c.name << " byte by byte";
    }
}

struct OverflowCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> frames;  // handed on before the drop
    bool dropped;
};

// For a transport whose receive cap is `limit` bytes (at least 256).
inline std::vector<OverflowCase> OverflowCases(std::size_t limit)
{
    const std::string reply = "<PKT><GBN>5001</GBN><OVSEQ>7</OVSEQ></PKT>";
    const std::string flood = "<PKT><GBN>900000</GBN><DT>" + std::string(limit + 100, '1');
    const std::string head = "<PKT><GBN>5002</GBN><D>";
    const std::string tail = "</D></PKT>";
    const std::string fits =
        head + std::string(limit - head.size() - tail.size() - 1, 'y') + tail;  // with its NUL: limit
    return {
        {"a reply and the flood in one read", {Nul(reply) + flood}, {reply}, true},
        {"the reply in one read, the flood in the next", {Nul(reply), flood}, {reply}, true},
        {"the flood split so the cap is passed in a later read",
         {flood.substr(0, limit / 2), flood.substr(limit / 2)},
         {},
         true},
        {"a frame exactly as long as the cap passes", {Nul(fits)}, {fits}, false},
        {"the cap counts only the unfinished frame, not a read of whole frames",
         {Nul(fits) + Nul(fits) + Nul(reply)},
         {fits, fits, reply},
         false},
    };
}

inline void RunOverflowTable(const RelayUser& user, std::size_t limit)
{
    for (const auto& c : OverflowCases(limit)) {
        user.reset();
        bool dropped = false;
        for (const auto& r : c.reads) {
            if (!user.feed(r)) {
                dropped = true;
                break;
            }
        }
        EXPECT_EQ(dropped, c.dropped) << c.name;
        EXPECT_EQ(user.take(), c.frames) << c.name;
        if (dropped) {
            // The next connection starts from an empty buffer: nothing of the dropped stream is
            // glued to its first packet.
            user.reset();
            ASSERT_TRUE(user.feed(Nul("<PKT><GBN>900000</GBN></PKT>"))) << c.name;
            EXPECT_EQ(user.take(), std::vector<std::string>{"<PKT><GBN>900000</GBN></PKT>"}) << c.name;
        }
    }
}

}  // namespace ov::test
