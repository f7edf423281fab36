/*
 * Draws a narrow chart with time running down and, for each sample, a horizontal line from a
 * centre axis towards the larger of two totals, as long as their ratio. A packet replaces the
 * whole series and AddSample extends it. Both change samples_ under lock_ and then post Repaint,
 * which WindowProc turns into update(). Painting works on a copy of the samples and maps them with
 * TimeToY and RatioToX, which need the geometry set by LayOut.
 */
#include "ui/charts/CPXRChartSimpleV.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "common/link/WindowMessages.h"
#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketTags.h"
#include "common/records/RecordLine.h"
#include "platform/fonts/FontSubstitutes.h"
#include "platform/text/Lines.h"
#include "platform/window/TypedMessage.h"

namespace ovui::charts {
namespace {

using Repaint = ovp::ValueMessage<ov::link::UM_PACKET>;

}  // namespace

CPXRChartSimpleV::CPXRChartSimpleV(QSize size, std::function<int()> tradingDate, QWidget* parent)
    : ovp::WidgetWindow({}, "CPXRChartSimpleV", parent), tradingDate_(std::move(tradingDate))
{
    // Qt does not clear the background with this attribute, so paintEvent has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!size.isEmpty()) {
        // Laid out before resize(), so that resizeEvent finds chartWidth set and keeps this
        // geometry. An empty size leaves the layout to the first non-empty resize.
        LayOut(size);
        resize(size);
    }
}

void CPXRChartSimpleV::LayOut(QSize size)
{
    chartWidth = size.width();
    chartHeight = size.height();
    // Integer division: a width of 260 gives units of 20 px, with the centre six units right of
    // leftMargin.
    unitWidth = (chartWidth - 20) / 12;
    centreX = leftMargin + 6 * unitWidth;
}

void CPXRChartSimpleV::resizeEvent(QResizeEvent* e)
{
    // The chart keeps the size it was first laid out for; a later size only scales it.
    if (chartWidth == 0 && !size().isEmpty())
        LayOut(size());
    ovp::WidgetWindow::resizeEvent(e);
}

void CPXRChartSimpleV::OnPxrPacket(const ov::Packet& packet)
{
    if (packet.GetGBN() != ov::kind::kMiniChart)
        return;
    std::vector<ov::PXR> loaded;
    // Held in a local because the lines below are views into this text.
    const std::u16string data = packet.GetTag(ov::tag::DATA);
    for (const std::u16string_view line : ovp::SplitLines(data)) {
        const auto f = [pieces = ov::RecordLine::Split(line, false)](std::size_t i) {
            return ov::RecordLine::Piece(pieces, i);
        };
        // The time is read from the key's ninth character on: a shorter key has none.
        if (f(0).size() < 14 || ov::ParseDecimalInt64(f(0)) <= 1000)
            continue;
        ov::PXR s;
        s.key = std::string(f(0).begin(), f(0).end());
        // A key ending in "093015" after its first eight characters gives the time 93015.
        s.time = ov::ParseDecimalInt32(f(0).substr(8));
        s.askTotal = ov::ParseDecimalInt64(f(1));
        s.bidTotal = ov::ParseDecimalInt64(f(2));
        loaded.push_back(std::move(s));
    }
    {
        // Parsing is done by now, so the lock covers only the swap. A reply without valid lines
        // empties the series.
        std::lock_guard l(lock_);
        samples_ = std::move(loaded);
    }
    ovp::Post<Repaint>(handle(), ov::ToInt(ov::kind::kMiniChart), 0);
}

void CPXRChartSimpleV::AddSample(int time, std::int64_t b, std::int64_t a)
{
    {
        std::lock_guard l(lock_);
        // Only a loaded series is extended, and only by a later time, which keeps the times
        // rising: after 93015, another 93015 is dropped.
        if (samples_.empty() || samples_.back().time >= time)
            return;
        ov::PXR s;
        s.key = ov::PXR::MakeKey(tradingDate_ ? tradingDate_() : 0, time);
        s.time = time;
        s.bidTotal = a;
        s.askTotal = b;
        samples_.push_back(std::move(s));
    }
    ovp::Post<Repaint>(handle(), ov::ToInt(ov::kind::kMiniChart), 0);
}

std::vector<ov::PXR> CPXRChartSimpleV::Samples() const
{
    std::lock_guard l(lock_);
    return samples_;
}

int CPXRChartSimpleV::TimeToY(int t) const
{
    // HHMMSS becomes seconds after 09:00, held within the seven hours to 16:00: 101530 gives 36930
    // - 32400 = 4530.
    const int seconds = std::clamp(t / 10000 * 3600 + t / 100 % 100 * 60 + t % 100 - 32400, 0, 25200);
    return topMargin + static_cast<int>(static_cast<std::int64_t>(seconds) * (chartHeight - topMargin) / 25200) + 1;
}

int CPXRChartSimpleV::RatioToX(std::int64_t a, std::int64_t b) const
{
    // The larger total is divided by the smaller, negative when a is larger: a=100, b=200 gives 2,
    // a=300, b=100 gives -3. A zero divisor counts as 1.
    double e = 0.0;
    if (b > a)
        e = static_cast<double>(b) / static_cast<double>(a != 0 ? a : 1);
    else if (a > b)
        e = -(static_cast<double>(a) / static_cast<double>(b != 0 ? b : 1));
    const double raw = unitWidth * e + centreX;
    // Limits are tested on the double, since converting one outside int's range is undefined.
    int x = raw >= chartWidth ? chartWidth : raw <= leftMargin ? leftMargin : static_cast<int>(raw);
    if (x >= chartWidth)
        return chartWidth - 1;
    if (x <= leftMargin)
        return leftMargin + 1;
    // Equal totals land on the centre and move one pixel left, so the sample still shows.
    if (x == centreX)
        return b > a ? centreX + 1 : centreX - 1;
    return x;
}

double CPXRChartSimpleV::ScaleFor(int height)
{
    return height <= 199 ? height / 200.0 : 1.0;
}

void CPXRChartSimpleV::DrawGrid(ChartCanvas& canvas) const
{
    canvas.FillRect({0, 0, chartWidth, chartHeight + 100}, Qt::white);
    for (int k = 1; k <= 11; ++k) {
        const int x = leftMargin + k * unitWidth;
        canvas.Line({x, topMargin}, {x, chartHeight}, kGrid);
    }
    // 09:00 needs no line here, as the top axis marks it.
    for (int hour = 10; hour <= 15; ++hour) {
        const int y = TimeToY(hour * 10000);
        canvas.Line({leftMargin, y}, {chartWidth, y}, kGrid);
    }
    canvas.Line({0, topMargin}, {chartWidth, topMargin}, kAxes);
    canvas.Line({leftMargin, 0}, {leftMargin, chartHeight}, kAxes);
    static const char* const kRatios[] = {"4", "2", "0", "2", "4"};
    for (int i = 0; i < 5; ++i) {
        // Labels sit two units apart, so "2" is centred two units from the centre, where RatioToX
        // puts a ratio of 2.
        const int centre = leftMargin + (2 + 2 * i) * unitWidth;
        canvas.Text({centre - unitWidth, 0, centre + unitWidth, topMargin}, QString::fromLatin1(kRatios[i]),
                    kHCenter | kVCenter, Qt::black);
    }
    for (int hour = 9; hour <= 16; ++hour) {
        // Steps of 26 px match TimeToY when the plot is 182 px high (7 × 26).
        const int top = topMargin + (hour - 9) * 26 - (hour == 16 ? 5 : 0);
        canvas.Text({0, top, 20, top + 26}, QString::asprintf("%02d", hour), kHCenter | kVCenter, Qt::black);
    }
}

void CPXRChartSimpleV::DrawSamples(ChartCanvas& canvas) const
{
    // Samples() returns a copy, so lock_ is not held while drawing.
    for (const ov::PXR& s : Samples()) {
        const int y = TimeToY(s.time);
        const std::int64_t a = s.bidTotal, b = s.askTotal;
        canvas.Line({centreX, y}, {RatioToX(a, b), y}, b > a ? kAsksOver : kBidsOver);
    }
}

void CPXRChartSimpleV::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_RGB32);
    // A new QImage is uninitialised, and the grid fills only chartWidth; a wider window stays
    // white beyond it.
    buffer.fill(Qt::white);
    {
        // The block ends the painter before the finished buffer is drawn to the window.
        QPainter p(&buffer);
        // A window made lower than 200 px draws its chart scaled to its height.
        p.scale(1.0, ScaleFor(height()));
        p.setFont(ovp::MakeFont(QStringLiteral("Arial"), 8));
        QtChartCanvas canvas(p);
        DrawGrid(canvas);
        DrawSamples(canvas);
    }
    QPainter(this).drawImage(0, 0, buffer);
}

ovp::LRESULT CPXRChartSimpleV::WindowProc(ovp::UINT msg, ovp::WPARAM wParam, ovp::LPARAM lParam)
{
    return ovp::MessageRouter(msg, wParam, lParam).On<Repaint>([this](ovp::WPARAM, ovp::LPARAM) { update(); }).Or([&] {
        return ovp::WidgetWindow::WindowProc(msg, wParam, lParam);
    });
}

}  // namespace ovui::charts
