// The shared relay transport with a second user beside the engine's session: a client that reads
// the packets as the user interface does (UTF-16) and filters kinds of its own. It passes the same
// framing-at-every-byte and overflow tables as the engine's session.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/packet/Packet.h"
#include "common/relay/RelayTransport.h"
#include "common/tests/RelayStreamTables.h"
#include "platform/text/Codepage.h"

namespace ov {
namespace {

constexpr std::size_t kLimit = 1024;

// A relay client of the user interface's kind: UTF-16 packets, and a kind filter of its own
// (this one refuses order commands).
class TestClient {
public:
    TestClient()
        : transport_("test-client",
                     RelayTransport::Events{.connected = {},
                                            .frame = [this](std::string_view utf8) { OnFrame(utf8); },
                                            .connectFailed = {},
                                            .lost = {}},
                     kLimit)
    {}
    RelayTransport& transport() { return transport_; }
    std::vector<std::string> Take() { return std::exchange(got_, {}); }
    int refused = 0;

private:
    void OnFrame(std::string_view utf8)
    {
        const Packet p = RelayFramer::ToPacket(utf8);
        if (p.GetGBN() == ov::kind::kOrderCommand) {
            ++refused;
            return;
        }
        got_.push_back(ovp::Utf16ToUtf8(p.GetText()));
    }
    RelayTransport transport_;
    std::vector<std::string> got_;
};

test::RelayUser UserOf(TestClient& c)
{
    return {
        .reset =
            [&c] {
                c.transport().Close();
                c.Take();
            },
        .feed = [&c](const std::string& bytes) { return c.transport().Receive(bytes.data(), bytes.size()); },
        .take = [&c] { return c.Take(); },
    };
}

TEST(RelayTransport, TestClientPassesTheFramingTable)
{
    TestClient client;
    test::RunFramingTable(UserOf(client));
}

TEST(RelayTransport, TestClientPassesTheOverflowTable)
{
    TestClient client;
    test::RunOverflowTable(UserOf(client), kLimit);
}

TEST(RelayTransport, EachUserFiltersItsOwnKinds)
{
    TestClient client;
    const std::string stream =
        test::Nul("<PKT><GBN>1006</GBN><IDX>1</IDX></PKT>") + test::Nul("<PKT><GBN>3001</GBN></PKT>");
    ASSERT_TRUE(client.transport().Receive(stream.data(), stream.size()));
    EXPECT_EQ(client.refused, 1);
    EXPECT_EQ(client.Take(), std::vector<std::string>{"<PKT><GBN>3001</GBN></PKT>"});
}

// Without a connection there is nothing to keep alive: the tick asks for a connect.
TEST(RelayTransport, KeepAliveTickWithoutAConnectionAsksForAConnect)
{
    TestClient client;
    EXPECT_EQ(client.transport().KeepAliveTick(), RelayTransport::Tick::Reconnect);
    EXPECT_EQ(client.transport().SendFrame("<PKT><GBN>900000</GBN></PKT>"), -1);
}

}  // namespace
}  // namespace ov
