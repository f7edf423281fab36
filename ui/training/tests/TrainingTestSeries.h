#pragma once
// For the training zones' tests: day bars, `count` days newest first from 2024-03-29 back (one a
// day, the date a plain number the zones only compare) with prices waving around `base`, and a
// host window with a candle zone over a volume zone laid out at its own size (device = logical).
#include <memory>
#include <string>

#include "common/charts/CChartSeries.h"
#include "stand-ins/OVZone/CBaseWnd.h"
#include "ui/training/COVChartCandleObj.h"
#include "ui/training/COVChartVolumeObj.h"

namespace ovui::training::test {

inline int DayOf(int i)
{
    return 20240329 - (i / 28) * 100 - i % 28;
}

inline std::unique_ptr<ov::CChartSeries> DaySeries(int count, int shown, int base = 10000)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int close = base + ((i * 37) % 23 - 11) * base / 200;
        const int open = close - ((i * 13) % 9 - 4) * base / 400;
        const int high = std::max(open, close) + base / 100;
        const int low = std::min(open, close) - base / 100;
        text += std::to_string(DayOf(i)) + "|" + std::to_string(open) + "|" + std::to_string(high) + "|" +
                std::to_string(low) + "|" + std::to_string(close) + "|" + std::to_string(100000 + i * 1000) + "\n";
    }
    auto series = std::make_unique<ov::CChartSeries>(u"005930");
    series->LoadCandles(std::u16string(text.begin(), text.end()));
    series->showMa5 = series->showMa20 = false;
    series->SetViewRange(shown, 0);
    return series;
}

class ChartZoneHost : public ovzone::CBaseWnd {
public:
    explicit ChartZoneHost(ov::CChartSeries* series)
    {
        resize(640, 420);
        ResetZone(QRect(0, 0, 640, 420));
        candle.Create(QRect(20, 10, 600, 300), this);
        candle.SetSeries(series);
        volume.Create(QRect(20, 310, 600, 100), this);
        volume.SetSeries(series);
        volume.timeAxisHeight = 20;
        zones = {&candle, &volume};
        candle.CalcLayout();
        volume.CalcLayout();
    }
    // The centre of bar k of the view counted from the left, and the middle of the candle plot.
    int BarX(int k) const
    {
        const auto& l = candle.Layout();
        return static_cast<int>(l.plot.left + (k + 0.5) * l.pitch);
    }
    int MidY() const { return (candle.Layout().plot.top + candle.Layout().plot.bottom) / 2; }

    COVChartCandleObj candle;
    COVChartVolumeObj volume;
};

}  // namespace ovui::training::test
