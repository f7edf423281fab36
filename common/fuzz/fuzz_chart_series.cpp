// A chart reply's DATA or a stock's day candles from a hostile or broken server (UTF-8): every bar
// read must be wholly sane (prices above 0, the low not above the high, all below the exchange's
// limit; no negative volume), and the moving averages, the scales of every view and the
// recommended lines are computed from them under the sanitizers.
#include <cstddef>
#include <cstdint>

#include "common/charts/CChartSeries.h"
#include "common/fuzz/FuzzInput.h"
#include "common/numbers/TickSize.h"

namespace {

using ov::fuzz::Check;

void CheckBars(ov::CChartSeries& s)
{
    for (int i = 0; i < s.GetTickCount(); ++i) {
        const ov::TICK& b = *s.GetTickAt(i);
        Check(b.date > 1000 && b.volume >= 0 && b.close >= 0 && b.close < ov::kPriceLimit);
        const bool closeOnly = b.open == 0 && b.high == 0 && b.low == 0;
        Check(closeOnly || (b.open > 0 && b.close > 0 && b.low > 0 && b.low <= b.high && b.high < ov::kPriceLimit));
    }
    s.CalcMovingAverages();
    s.showMa10 = s.showMa60 = s.showMa120 = true;
    for (const int end : {1, 5, 20, 120, 100000}) {
        s.SetViewRange(end, 0);
        Check(s.minPrice >= -200000 && s.maxPrice > 0);
    }
    s.lastPrice = ov::kPriceLimit - 1;
    s.SetViewRange(20, 0);
    s.CalcRecommendedLines();
    (void)s.GetTickBeforeView();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = ov::fuzz::TextInput(data, size);
    if (!input)
        return 0;
    const std::u16string& text = *input;
    ov::CChartSeries reply(u"005930");
    reply.ParseChartData(text);
    CheckBars(reply);
    ov::CChartSeries candles(u"005930");
    candles.LoadCandles(text);
    CheckBars(candles);
    return 0;
}
