#pragma once
// The order book's ratio mini chart: time runs down from 09:00 to 16:00, and each sample of the day
// is a line from the centre to the left or right whose length shows how many times one total
// remaining quantity exceeds the other (asks B over bids A to the right in red, else to the left in
// blue). The day's samples come in a 3015 reply (OnPxrPacket); the order book then adds one for
// each later change of its totals (AddSample). Both calls may come from the book's worker: the
// samples are kept under a lock and the window repaints on the GUI thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "common/packet/Packet.h"
#include "common/records/PXR.h"
#include "platform/window/WidgetWindow.h"
#include "ui/charts/ChartCanvas.h"

namespace ovui::charts {

class CPXRChartSimpleV : public ovp::WidgetWindow {
public:
    // `size` is the creation size the chart is laid out for (an empty one: the first size the
    // window is given); `tradingDate` gives the hub's date (YYYYMMDD) for the keys of live samples.
    CPXRChartSimpleV(QSize size, std::function<int()> tradingDate, QWidget* parent = nullptr);

    // A relay reply: a 3015 replaces the samples by its DATA lines "YYYYMMDDHHMMSS|B|A" (a line with
    // a key that is not 14 characters or not above 1000 is skipped); any other kind is ignored.
    void OnPxrPacket(const ov::Packet& packet);
    // A live sample, kept only after a loaded day and later than the last sample.
    void AddSample(int time, std::int64_t b, std::int64_t a);
    std::vector<ov::PXR> Samples() const;

    // 09:00 at the top margin, 16:00 at the bottom; times outside that lie at its ends.
    int TimeToY(int hhmmss) const;
    int RatioToX(std::int64_t a, std::int64_t b) const;
    void DrawGrid(ChartCanvas& canvas) const;
    void DrawSamples(ChartCanvas& canvas) const;
    // The vertical scale a window of this height draws with: height / 200 up to 199 px, else 1.
    static double ScaleFor(int height);

    static constexpr int leftMargin = 20;
    static constexpr int topMargin = 15;
    int chartWidth = 0;
    int chartHeight = 0;
    int unitWidth = 0;
    int centreX = leftMargin;

    static inline const QColor kGrid{217, 217, 217};
    static inline const QColor kAxes{179, 179, 179};
    static inline const QColor kAsksOver{244, 35, 6};
    static inline const QColor kBidsOver{18, 74, 192};

protected:
    ovp::LRESULT WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void LayOut(QSize size);

    std::function<int()> tradingDate_;
    mutable std::mutex lock_;
    std::vector<ov::PXR> samples_;
};

}  // namespace ovui::charts
