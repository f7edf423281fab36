// The simulated relay server as a peer sees it on the wire: member logins of both kinds from the
// fixture folder, the keep-alive answer, the signal list in the decoder library's encoding, and
// the refuse switch.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/testing/MachineZone.h"
#include "sim/relay/RelayServer.h"
#include "stand-ins/OVCommDEC/DecCodec.h"

namespace ove {
namespace {

// A raw client: frames are UTF-8 text and one NUL.
class Client {
public:
    // The connect result is stored, not asserted, because gtest's ASSERT macros cannot be used in
    // a constructor; the test body checks connected_ before it sends.
    explicit Client(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    // The size plus one sends the string's own ending NUL as the frame's terminator. MSG_NOSIGNAL
    // turns a write to a connection the server has closed into an error return instead of a
    // SIGPIPE that would end the test program.
    void Send(const std::string& text) { ::send(fd_, text.c_str(), text.size() + 1, MSG_NOSIGNAL); }
    // The next frame, or "" when none came within two seconds (or the server closed).
    std::string Next()
    {
        // TCP keeps no frame borders, so the buffer is searched before the socket is read: if a
        // login reply and the signal list arrive in one recv, the second call returns the list
        // without polling. A frame split over several reads goes round the loop until its NUL is
        // there.
        while (true) {
            const auto nul = buffer_.find('\0');
            if (nul != std::string::npos) {
                std::string frame = buffer_.substr(0, nul);
                // The NUL is erased with its frame; left behind, it would make the next call
                // return an empty frame, which the callers read as silence or a close.
                buffer_.erase(0, nul + 1);
                return frame;
            }
            pollfd p{fd_, POLLIN, 0};
            // The two seconds apply to each wait for more bytes, not to the frame as a whole.
            if (::poll(&p, 1, 2000) <= 0)
                return {};
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return {};
            // The byte count is passed because the chunk may contain NULs, at which a plain
            // C-string append would stop.
            buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }
    bool connected_ = false;

private:
    int fd_ = -1;
    // Bytes received but not yet returned: possibly several frames, or the start of one.
    std::string buffer_;
};

std::filesystem::path Fixtures()
{
    return std::filesystem::path(std::getenv("OV_SOURCE_DIR")) / "sim/data/relay";
}

// Binary mode keeps the bytes as stored, for exact comparison with the server's tags. A file that
// cannot be opened reads as empty text.
std::string Read(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RelayServer, MemberSessionsFromFixtures)
{
    RelayServer relay(RelayOptions{.dataFolder = Fixtures(), .marketStatus = "|1|21"});
    struct Case {
        std::string login;
        // 0 is what Kind must give for the empty string Next returns when no reply comes.
        int replyKind;
        const char* rtn;
        bool sendsSignals;
    } cases[] = {
        {"<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>1234</OVSEQ><MOBILE>2</MOBILE></PKT>", 1, "OK", true},
        {"<PKT><GBN>1</GBN><ID></ID><VER>2</VER><OVSEQ>99</OVSEQ><MOBILE>2</MOBILE></PKT>", 1, "NO", false},
        {"<PKT><GBN>5001</GBN><OVSEQ>1234</OVSEQ><SF>OVE1</SF></PKT>", 5001, nullptr, true},
        {"<PKT><GBN>5001</GBN><OVSEQ>99</OVSEQ><SF>OVE1</SF></PKT>", 0, nullptr, false},  // closed
    };
    // The decode pointer is valid only while the library is loaded, so dlclose waits until the
    // loop is over.
    void* lib = dlopen((std::string(std::getenv("OV_BIN_DIR")) + "/libOVCommDEC.so").c_str(), RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    auto decode = reinterpret_cast<const char* (*)(const char*)>(dlsym(lib, "GB_DEC_A"));
    for (const auto& c : cases) {
        // Each case has its own connection, closed at the end of the pass. The frames must be read
        // in the order the server sends them: login reply, signal list, then dates or the
        // keep-alive answer.
        Client client(relay.Port());
        ASSERT_TRUE(client.connected_);
        client.Send(c.login);
        const std::string reply = client.Next();
        EXPECT_EQ(RelayServer::Kind(reply), c.replyKind) << c.login;
        if (c.rtn) {
            EXPECT_EQ(RelayServer::Tag(reply, "RTN"), c.rtn);
        }
        if (c.replyKind == 5001) {
            EXPECT_EQ(RelayServer::Tag(reply, "STG"), Read(Fixtures() / "1234/STG.txt"));
            EXPECT_EQ(RelayServer::Tag(reply, "AUTO"), Read(Fixtures() / "1234/AUTO.txt"));
            EXPECT_EQ(RelayServer::Tag(reply, "JIF"), "|1|21");
            EXPECT_EQ(RelayServer::Tag(reply, "DT")->size(), 14u);
        }
        if (c.sendsSignals) {
            const std::string list = client.Next();
            EXPECT_EQ(RelayServer::Kind(list), 3002);
            // The decoder library undoes what the server encoded.
            EXPECT_EQ(std::string(decode(RelayServer::Tag(list, "DATA")->c_str())),
                      Read(Fixtures() / "1234/signals.txt"));
        }
        if (c.replyKind == 1 && c.sendsSignals) {
            // The user interface's login also brings the trading days, the first one today's.
            const std::string dates = client.Next();
            EXPECT_EQ(RelayServer::Kind(dates), 3012);
            EXPECT_EQ(RelayServer::Tag(dates, "DATA"), RelayServer::TradingDates(std::time(nullptr)));
        }
        if (c.replyKind == 5001) {
            client.Send("<PKT><GBN>900000</GBN></PKT>");
            const std::string alive = client.Next();
            EXPECT_EQ(RelayServer::Kind(alive), 900000);
            EXPECT_EQ(RelayServer::Tag(alive, "JIF"), "|1|21");
        }
    }
    dlclose(lib);
    // The two turned-away logins are counted too; only the third case gets as far as the
    // keep-alive.
    EXPECT_EQ(relay.Packets().size(), 5u);  // four logins and one keep-alive, all recorded

    // The switch is set on the running server, and member 1234, accepted above, now gets no frame.
    relay.SetFaults(RelayFaults{.refuse = true});
    Client refused(relay.Port());
    refused.Send("<PKT><GBN>5001</GBN><OVSEQ>1234</OVSEQ></PKT>");
    EXPECT_EQ(refused.Next(), "");
}

// The server's days are Korea's, on a machine of any zone.
TEST(RelayServer, TradingDatesAreTheLastTwentyWeekdaysNewestFirst)
{
    // Takes Korean wall-clock time; tm counts years from 1900 and months from 0.
    auto korea = [](int y, int m, int d, int h) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = m - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        return std::time_t(ovp::KoreaEpoch(tm));
    };
    const struct {
        // The hours are chosen to expose a wrong zone: 08:00 on Monday the 14th in Korea is still
        // 23:00 on Sunday in UTC, where the newest weekday would be 20261211.
        std::time_t today;
        const char* first;
        const char* second;
        const char* last;
    } cases[] = {
        {korea(2026, 12, 14, 8), "20261214", "20261211", "20261117"},   // a Monday
        {korea(2026, 12, 13, 23), "20261211", "20261210", "20261116"},  // a Sunday night
        {korea(2027, 1, 4, 0), "20270104", "20270101", "20261208"},     // across the year (no holidays)
    };
    for (const char* zone : ovp::test::kMachineZones) {
        ovp::test::MachineZone machine(zone);
        for (const auto& c : cases) {
            const std::string text = RelayServer::TradingDates(c.today);
            std::vector<std::string> lines;
            // Only text ended by a newline counts as a line, so the twentieth date needs its
            // newline as well.
            for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
                lines.push_back(text.substr(at, nl - at));
            // The count must stop the test on failure, since lines[19] is read below.
            ASSERT_EQ(lines.size(), 20u) << zone << " " << c.first;
            EXPECT_EQ(lines[0], c.first) << zone;
            EXPECT_EQ(lines[1], c.second) << zone;
            EXPECT_EQ(lines[19], c.last) << zone;
        }
    }
}

}  // namespace
}  // namespace ove
