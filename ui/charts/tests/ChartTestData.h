#pragma once
// Chart answers, trades and a settle step for the chart windows' tests: day bars with a wave, a
// 3011 (or 8102) answer carrying them, a trade of 005930 at a price.
#include <algorithm>
#include <string>

#include "common/packet/Packet.h"
#include "platform/testing/OffscreenWindow.h"
#include "ui/charts/tests/ChartTestHost.h"

namespace ovui::charts::test {

// `count` day bars newest first from 2024-01-05 back (one a day, within the month's 31 days and
// then the previous months as plain numbers; the pane reads only their order), with a wave.
inline std::u16string Days(int count, int base = 50000)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int date = 20240105 - (i / 28) * 100 - i % 28;
        const int close = base + ((i * 37) % 23 - 11) * base / 400;
        const int open = close - ((i * 13) % 9 - 4) * base / 500;
        const int high = std::max(open, close) + (i % 5 + 1) * base / 300;
        const int low = std::min(open, close) - (i % 7 + 1) * base / 300;
        text += std::to_string(date) + "|" + std::to_string(100 + (i * 53) % 270) + "|" + std::to_string(open) + "|" +
                std::to_string(high) + "|" + std::to_string(low) + "|" + std::to_string(close) + "|" +
                std::to_string(200000 + (i * 7919) % 500000) + "\n";
    }
    return U(text);
}

inline ov::Packet Answer(int chartId, const std::u16string& data, const char16_t* code = u"005930",
                         ov::PacketKind kind = ov::kind::kChartData)
{
    ov::Packet p(kind);
    p.AddTagInt64("CHART_ID", chartId);
    p.AddTag("STKCD", code);
    p.AddTag("DATA", data);
    p.AddTag("CPKT", u"100000|2|500|1.0|50500||50000||51000||49500|+|10|1200000");
    return p;
}

inline ov::Packet Trade(int price)
{
    ov::Packet p(ov::kind::kQuote);
    p.AddTag("RES", u"CPRC");
    p.AddTag("STKCD", u"005930");
    p.AddTag("DATA", U("100500|2|500|1.0|" + std::to_string(price) + "||50000||" + std::to_string(price + 100) +
                       "||49500|+|5|1300000"));
    return p;
}

// Serves what is queued (posted messages, pending repaints) without grabbing, which would paint.
inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        ovp::test::ServeFor(std::chrono::milliseconds(0));
}

}  // namespace ovui::charts::test
