// The relay server pushes the engine's strategy commands back to it as the changes the engine
// merges: 1006 IDX 5, 6, 7 become 5002, 5003, 5004 with the command's tags; a new strategy is
// numbered (SEQ), also the sell rule the engine registers with an automatic buy's packet (whose SEQ
// is the buy's number, whose kind stands after its settings), a change or deletion carries its
// SEQNO as SEQ too; nothing else is answered.
#include <gtest/gtest.h>

#include "sim/relay/RelayServer.h"
#include "sim/tests/RelayTestClient.h"

namespace {

TEST(RelayStrategies, TheEnginesStrategyCommandsComeBackAsTheirPushes)
{
    struct Case {
        std::string sent, pushed;  // pushed empty: no answer
    };
    const Case cases[] = {
        // An automatic buy is stored with the unit its popup shows: QTY / CNT, at least 1, all at
        // once without a count; a unit the command carries gives way to it.
        {"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><QTY>100</QTY></PKT>",
         "<PKT><GBN>5003</GBN><IDX>6</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><QTY>100</QTY><UNITQTY>100</UNITQTY>"
         "<SEQ>1001</SEQ></PKT>"},
        {"<PKT><GBN>1006</GBN><IDX>5</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><LOANDT>0</LOANDT></PKT>",
         "<PKT><GBN>5002</GBN><IDX>5</IDX><PROC>1</PROC><SHCODE>005930</SHCODE><LOANDT>0</LOANDT><SEQ>1002</SEQ></"
         "PKT>"},
        // An automatic buy's packet made the sell rule of the holding it buys, its kind and IDX set
        // again after its settings: the rule keeps every setting and is a new strategy with a
        // number of its own, not the automatic buy's 1001.
        {"<PKT><AUTO>1</AUTO><SEQ>1001</SEQ><SHCODE>035720</SHCODE><CUT>-3.00</CUT><GBN>1006</GBN><IDX>5</IDX>"
         "<PROC>1</PROC><LOANDT>0</LOANDT></PKT>",
         "<PKT><GBN>5002</GBN><AUTO>1</AUTO><SHCODE>035720</SHCODE><CUT>-3.00</CUT><IDX>5</IDX><PROC>1</PROC>"
         "<LOANDT>0</LOANDT><SEQ>1003</SEQ></PKT>"},
        {"<PKT><GBN>1006</GBN><IDX>7</IDX><PROC>2</PROC><SEQNO>9</SEQNO><QTY>7</QTY></PKT>",
         "<PKT><GBN>5004</GBN><IDX>7</IDX><PROC>2</PROC><SEQNO>9</SEQNO><QTY>7</QTY><SEQ>9</SEQ></PKT>"},
        {"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>1</PROC><QTY>10</QTY><CNT>2</CNT></PKT>",
         "<PKT><GBN>5003</GBN><IDX>6</IDX><PROC>1</PROC><QTY>10</QTY><CNT>2</CNT><UNITQTY>5</UNITQTY><SEQ>1004</SEQ>"
         "</PKT>"},
        {"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>1</PROC><QTY>3</QTY><CNT>10</CNT><UNITQTY>0</UNITQTY></PKT>",
         "<PKT><GBN>5003</GBN><IDX>6</IDX><PROC>1</PROC><QTY>3</QTY><CNT>10</CNT><UNITQTY>1</UNITQTY><SEQ>1005</SEQ>"
         "</PKT>"},
        {"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>2</PROC><SEQNO>1004</SEQNO><UNITQTY>5</UNITQTY><QTY>100</QTY>"
         "<CNT>10</CNT></PKT>",
         "<PKT><GBN>5003</GBN><IDX>6</IDX><PROC>2</PROC><SEQNO>1004</SEQNO><QTY>100</QTY><CNT>10</CNT>"
         "<UNITQTY>10</UNITQTY><SEQ>1004</SEQ></PKT>"},
        {"<PKT><GBN>1006</GBN><IDX>6</IDX><PROC>3</PROC><SEQNO>1001</SEQNO></PKT>",
         "<PKT><GBN>5003</GBN><IDX>6</IDX><PROC>3</PROC><SEQNO>1001</SEQNO><SEQ>1001</SEQ></PKT>"},
        {"<PKT><GBN>1006</GBN><IDX>7</IDX><PROC>3</PROC><SEQ>4</SEQ><SEQNO>4</SEQNO></PKT>",
         "<PKT><GBN>5004</GBN><IDX>7</IDX><PROC>3</PROC><SEQ>4</SEQ><SEQNO>4</SEQNO></PKT>"},
        {"<PKT><GBN>1006</GBN><IDX>1</IDX><SHCODE>005930</SHCODE></PKT>", ""},
    };
    RelayServer relay(RelayOptions{.pushStrategies = true});
    RelayTestClient engine(relay.Port());
    ASSERT_TRUE(engine.Send("<PKT><GBN>5001</GBN><OVSEQ>1234</OVSEQ><SF>OVE1</SF></PKT>"));
    ASSERT_TRUE(engine.WaitFor([](const auto& got) { return !got.empty(); }));
    std::size_t seen = engine.Packets().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        ASSERT_TRUE(engine.Send(c.sent));
        // The next keep-alive's answer marks the end of what the command brought.
        ASSERT_TRUE(engine.Send("<PKT><GBN>900000</GBN></PKT>"));
        ASSERT_TRUE(engine.WaitFor(
            [&](const auto& got) { return got.size() > seen && RelayServer::Kind(got.back()) == 900000; }));
        const auto got = engine.Packets();
        const std::vector<std::string> brought(got.begin() + static_cast<std::ptrdiff_t>(seen), got.end() - 1);
        EXPECT_EQ(brought, c.pushed.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.pushed});
        seen = got.size();
    }
}

}  // namespace
