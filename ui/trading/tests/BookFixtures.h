/*
 * Builds order-book input as delimited text instead of filling parsed records, so tests go through
 * the real parsing. Plain structs carry defaults a test overrides, builders join them into lines,
 * and the packet functions wrap those lines in tags. Values are inserted unescaped, so they must
 * not contain the separators or tag brackets. BookHub loads its stocks through the hub's own
 * packet entry while it is constructed.
 */
#pragma once
// What the order-book tests share: a real data hub with a small stock master, and the relay's
// texts (quote lists, level lines, price maps) built field by field.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/packet/Packet.h"
#include "platform/text/Codepage.h"
#include "ui/core/hub/CDataHub.h"
#include "ui/core/tests/QuietHubWindows.h"

namespace ovui::booktest {

inline std::u16string U(const std::string& s)
{
    return ovp::Utf8ToUtf16(s);
}

// The hub as the program runs it, without a window: the decoder is the identity.
using QuietWindows = QuietHubWindows;

struct MasterStock {
    std::string code, name;
    int market = 1, etf = 0, kprc = 0, upper = 0, lower = 0;
};

// PER, PBR and ROE are the same for each stock.
inline std::u16string MasterLine(const MasterStock& s)
{
    return U("<PKT><SHCODE>" + s.code + "</SHCODE><HNAME>" + s.name + "</HNAME><MARKET>" + std::to_string(s.market) +
             "</MARKET><ETFGUBUN>" + std::to_string(s.etf) + "</ETFGUBUN><KPRC>" + std::to_string(s.kprc) +
             "</KPRC><UPLMTPRICE>" + std::to_string(s.upper) + "</UPLMTPRICE><DNLMTPRICE>" + std::to_string(s.lower) +
             "</DNLMTPRICE><PER>12.5</PER><PBR>1.2</PBR><ROE>9.8</ROE></PKT>");
}

class HubFolder {
public:
    HubFolder()
    {
        // Process id and test name keep parallel runs apart. It needs a running test, since
        // current_test_info() is null outside one, and two folders alive in one test would share
        // this path.
        path =
            std::filesystem::temp_directory_path() / ("ui-book-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same id may have left.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~HubFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// A hub whose stock master holds `stocks`.
struct BookHub {
    explicit BookHub(const std::vector<MasterStock>& stocks, int today = 20261215) : hub(folder.path, windows, today)
    {
        std::u16string lines;
        for (const auto& s : stocks)
            lines += MasterLine(s) + u"\n";
        hub.ProcessPacket(ov::Packet(u"<PKT><GBN>3002</GBN><DATA>" + lines + u"</DATA></PKT>"));
    }
    // The order matters: the hub is built from the folder and windows above it, and is destroyed
    // before them, so the directory outlives it.
    HubFolder folder;
    QuietWindows windows;
    CDataHub hub;
};

// The limits are 30% either side of 9900: 12870 and 6930.
inline const MasterStock kSamsung{"005930", "삼성전자", 1, 0, 9900, 12870, 6930};

// The 26-field quote list: time, sign, change, rate, price, ..., best ask (21), best bid (22).
struct Quote {
    // The defaults agree with kSamsung: 9900 + 100 = 10000, and 100 / 9900 is 1.01%. Nothing is
    // recomputed when a test changes one of them.
    int time = 93001, sign = 2, change = 100;
    std::string rate = "1.01";
    int price = 10000, open = 9950, high = 10200, low = 9900;
    std::string side = "+";
    int tradeVolume = 10;
    int ask = 10050, bid = 10000;
    std::string code = "005930";
};

inline std::string QuoteText(const Quote& q)
{
    auto n = [](long long v) { return std::to_string(v); };
    char hms[16];
    // Restores the leading zero an int loses: 93001 becomes "093001".
    std::snprintf(hms, sizeof hms, "%06d", q.time);
    // Position is the meaning here, so the empty strings at 7 and 9 must stay. The price appears
    // twice, at 4 and 20, and the code comes last, at 25.
    const std::vector<std::string> f = {
        hms, n(q.sign), n(q.change), q.rate,           n(q.price), "090000",   n(q.open), "",    n(q.high),
        "",  n(q.low),  q.side,      n(q.tradeVolume), "1000",     "10000000", "400",     "4",   "600",
        "6", "150.00",  n(q.price),  n(q.ask),         n(q.bid),   "00",       "5000",    q.code};
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i)
        out += (i ? "|" : "") + f[i];
    return out;
}

// A level line: time, then per level ask price, bid price, ask quantity, bid quantity; totals and
// phase after the ten levels.
struct Level {
    int ask = 0, bid = 0, askQty = 0, bidQty = 0;
};
// Writes ten levels whatever is given: missing ones become zeros, extra ones are dropped. Level k
// starts at field 1 + 4k, so the totals stay at 41 and 42 and the phase at 43. The totals are the
// caller's, not sums of the levels.
inline std::string LevelLine(const std::string& time, const std::vector<Level>& levels, long long askTotal = 0,
                             long long bidTotal = 0, int phase = 1)
{
    std::string out = time;
    for (std::size_t k = 0; k < 10; ++k) {
        const Level l = k < levels.size() ? levels[k] : Level{};
        out += "|" + std::to_string(l.ask) + "|" + std::to_string(l.bid) + "|" + std::to_string(l.askQty) + "|" +
               std::to_string(l.bidQty);
    }
    return out + "|" + std::to_string(askTotal) + "|" + std::to_string(bidTotal) + "|" + std::to_string(phase);
}

// Price map lines "time|price|bid quantity|ask quantity".
struct MapEntry {
    int price = 0, bidQty = 0, askQty = 0;
    std::string time = "20261215090000";
};
// Bid quantity precedes ask quantity, the reverse of a level line: {10000, 5, 7} ends in
// "|10000|5|7". Each entry ends with a newline.
inline std::string MapText(const std::vector<MapEntry>& entries)
{
    std::string out;
    for (const auto& e : entries)
        out += e.time + "|" + std::to_string(e.price) + "|" + std::to_string(e.bidQty) + "|" +
               std::to_string(e.askQty) + "\n";
    return out;
}

// The code here and the one inside the quote are separate; a test for another stock sets both.
struct Snapshot {
    std::string code = "005930", name = "삼성전자";
    Quote quote;
    std::string hpkt, hmap, cmap, yk, uho, jho;
};
// Parts left empty still travel as empty tags.
inline ov::Packet SnapshotPacket(const Snapshot& s)
{
    return ov::Packet(U("<PKT><GBN>3003</GBN><SHCODE>" + s.code + "</SHCODE><HNAME>" + s.name + "</HNAME><CPKT>" +
                        QuoteText(s.quote) + "</CPKT><HMAP>" + s.hmap + "</HMAP><HPKT>" + s.hpkt + "</HPKT><CMAP>" +
                        s.cmap + "</CMAP><YK>" + s.yk + "</YK><UHO>" + s.uho + "</UHO><JHO>" + s.jho + "</JHO></PKT>"));
}

// `extra` is placed after DATA as it is, so it must already be tagged text.
inline ov::Packet Feed(const std::string& code, const std::string& res, const std::string& data,
                       const std::string& extra = {})
{
    return ov::Packet(U("<PKT><GBN>2002</GBN><RES>" + res + "</RES><STKCD>" + code + "</STKCD><DATA>" + data +
                        "</DATA>" + extra + "</PKT>"));
}

}  // namespace ovui::booktest
