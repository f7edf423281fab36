/*
 * Turns the text of user-drawn lines into checked records, works out the ladder of repeated buys
 * and paints both over a pane's bars. A record from ChartLine::Parse reaches DrawChartLines in a
 * list; there prices become heights through the pane's valueToY, and dates become columns by
 * searching the series for a matching bar. A ladder line carries just its base price: its levels
 * are computed afresh by MultiBuyLadder at each drawing, so they follow the current settings.
 * Nothing is kept between calls.
 */
#include "ui/charts/ChartLines.h"

#include <cmath>
#include <mutex>

#include "common/charts/CChartSeries.h"
#include "common/numbers/DecimalParse.h"
#include "common/numbers/TickSize.h"
#include "common/packet/Packet.h"
#include "common/packet/PacketTags.h"
#include "common/records/RecordLine.h"

namespace ovui::charts {
namespace {

// A plain decimal number (digits only, possibly empty: 0) within [0, max].
std::optional<std::int64_t> Number(std::u16string_view field, std::int64_t max)
{
    // Kinds that need fewer numbers leave fields blank: "H||72000|||||" gives a price and zeros
    // for the rest.
    if (field.empty())
        return 0;
    return ov::ParseWholeInt64(field, 0, max);
}

}  // namespace

QString DateLabel(const ov::TICK& bar, std::string_view period)
{
    // 20240315 splits into 2024, 3 and 15.
    const int y = bar.date / 10000, m = bar.date / 100 % 100, d = bar.date % 100;
    if (period == "D")
        return QString::asprintf("%04d/%02d/%02d", y, m, d);
    if (period == "M")
        return QString::asprintf("%04d/%02d", y, m);
    // The time field is treated here as plain digits, not as a clock time: 202411 gives "2024/11",
    // and four digits or fewer stay unchanged.
    if (period == "J") {
        QString t = QString::number(bar.time);
        if (t.size() > 4)
            t.insert(4, u'/');
        return t;
    }
    // A time of 93000 shows as 09:30; the seconds are dropped.
    return QString::asprintf("%02d/%02d %02d:%02d", m, d, bar.time / 10000, bar.time / 100 % 100);
}

std::optional<ChartLine> ChartLine::Parse(std::u16string_view text)
{
    const auto f = [pieces = ov::RecordLine::Split(text, false)](std::size_t i) {
        return ov::RecordLine::Piece(pieces, i);
    };
    // Any single character passes, even a kind this pane does not draw; DrawChartLines skips
    // those.
    if (f(0).size() != 1)
        return std::nullopt;
    constexpr std::int64_t kMaxPrice = 1'000'000'000'000;
    // The bounds are numeric, not a calendar check: 20241399 passes, and a bar must carry that
    // same number to match it. They also keep dates and times within an int for the casts below.
    const auto p1 = Number(f(2), kMaxPrice), d1 = Number(f(3), 99991231), t1 = Number(f(4), 999999);
    const auto p2 = Number(f(5), kMaxPrice), d2 = Number(f(6), 99991231), t2 = Number(f(7), 999999);
    // One refused field refuses the whole line, so no half-read record gets out.
    if (!p1 || !d1 || !t1 || !p2 || !d2 || !t2 || f(1).size() > 16)
        return std::nullopt;
    ChartLine line;
    line.type = f(0)[0];
    line.x = std::u16string(f(1));
    line.price1 = *p1;
    line.date1 = static_cast<int>(*d1);
    line.time1 = static_cast<int>(*t1);
    line.price2 = *p2;
    line.date2 = static_cast<int>(*d2);
    line.time2 = static_cast<int>(*t2);
    return line;
}

LadderSettings LadderSettings::FromConfig(const ov::Packet& config)
{
    LadderSettings s;
    s.limit = static_cast<int>(config.GetTagInt64(ov::tag::TR_LIMIT, 4));
    s.multi = static_cast<int>(config.GetTagInt64(ov::tag::TR_MULTI, 4));
    // The cap of 50 is the one MultiBuyLadder uses, so every level it builds from these settings
    // has its own entry. A limit of 0 or less gives no targets.
    for (int j = 1; j <= std::min(s.limit, 50); ++j) {
        const std::u16string v = config.GetTag(ov::tag::TR_TARGET + std::to_string(j), u"2.5");
        // Text that is not a number reads as 0, which puts that level's target on the average
        // itself.
        s.targets.push_back(QString::fromStdU16String(v).toDouble());
    }
    return s;
}

double LadderSettings::Target(int level) const
{
    // Levels count from 1. The fallback lets settings built without FromConfig, whose list is
    // empty, still give a target.
    return level >= 1 && level <= static_cast<int>(targets.size()) ? targets[static_cast<std::size_t>(level - 1)] : 2.5;
}

std::vector<LadderLevel> MultiBuyLadder(std::int64_t basePrice, const LadderSettings& s, int market, int etf)
{
    std::vector<LadderLevel> levels;
    // The upper bound keeps the base within the int that the tick rounding takes. A negative multi
    // is refused because -1 would make the divisor multi + 1 zero. The caller gets an empty
    // ladder.
    if (basePrice <= 0 || basePrice > 2'000'000'000 || s.multi < 0)
        return levels;
    auto round = [&](std::int64_t p) {
        // With a multi of 100 or more the fall exceeds the average itself; the price is then held
        // at 0 instead of going negative.
        return ov::RoundToTick(static_cast<int>(std::max<std::int64_t>(p, 0)), market, etf);
    };
    std::int64_t buy = round(basePrice);
    std::int64_t average = buy;
    for (int j = 1; j <= std::min(s.limit, 50); ++j) {
        LadderLevel level;
        level.buy = static_cast<int>(buy);
        level.average = static_cast<int>(average);
        // An average of 10000 and a target of 2.5 percent give 10250 before the tick rounding.
        level.target = round(average + static_cast<std::int64_t>(std::floor(s.Target(j) * average / 100 + 0.5)));
        levels.push_back(level);
        // The next buy must be taken from the old average before that is replaced. With multi 4
        // and an average of 10000 the fall is 5 percent: buy 9500, then average (9500 x 4 + 10000)
        // / 5 = 9600, if the tick leaves 9500 as it is. The average itself is cut to a whole
        // number, not put on a tick.
        buy = round(average - static_cast<std::int64_t>(std::floor((s.multi + 1) * average / 100.0 + 0.5)));
        average = (buy * s.multi + average) / (s.multi + 1);
    }
    return levels;
}

void DrawChartLines(ChartCanvas& canvas, const LinePane& pane, const std::vector<ChartLine>& lines)
{
    const PaneLayout& l = *pane.layout;
    const Box& plot = l.plot;
    const QColor blue = colors::kLine;
    // Declared outside the condition so that the lock lasts until the function returns: the bar
    // pointers taken below depend on it.
    std::unique_lock<const ov::CChartSeries> hold;
    if (pane.series)
        hold = std::unique_lock<const ov::CChartSeries>(*pane.series);
    const ov::CChartSeries* s = pane.series;
    // Index 0 is the newest bar. The view is clamped to the bars that exist, so the 'V' search
    // stays within the series.
    const int count = s ? s->GetTickCount() : 0;
    const int end = s ? std::min(s->viewEnd, count) : 0;
    const int start = s ? std::max(s->viewStart, 0) : 0;

    for (const ChartLine& line : lines) {
        // A day or month line drawn on a bar built from a quote carries the quote's time, which the
        // server's bar of that day does not: on the chart of its own period it is matched by date.
        const bool byDate = (line.x == u"D" || line.x == u"M") && !pane.period.empty() &&
                            static_cast<char16_t>(pane.period[0]) == line.x[0] && pane.period.size() == 1;
        // A line stored with x "D" and time 0 matches that day's bar whatever its time on a "D"
        // chart; on a minute chart the time must agree too.
        const auto at = [byDate](const ov::TICK& bar, int date, int time) {
            return bar.date == date && (byDate || bar.time == time);
        };
        switch (line.type) {
        case u'H': {
            const int y = pane.valueToY(line.price1);
            canvas.Line({plot.left, y}, {plot.right, y}, blue);
            canvas.Text({plot.left, y - 20, plot.right, y}, Commas(line.price1), kLeft | kVCenter, blue);
            break;
        }
        case u'V': {
            if (!s)
                break;
            // Runs from the oldest visible bar, column 0, to the newest, and stops at the first
            // match; a bar outside the view gets no line.
            for (int i = end - 1, k = 0; i >= start; --i, ++k) {
                const ov::TICK* bar = s->GetTickAt(i);
                if (!at(*bar, line.date1, line.time1))
                    continue;
                const int x = static_cast<int>(l.BarX(k) + l.pitch / 2);
                canvas.Line({x, plot.top}, {x, plot.bottom}, blue);
                canvas.Text({x - 50, plot.top - 20, x + 50, plot.top}, DateLabel(*bar, pane.period),
                            kHCenter | kVCenter, blue);
                break;
            }
            break;
        }
        case u'L': {
            if (!s)
                break;
            // The whole series is searched, not just the view, so a segment with an end off screen
            // keeps its slope. If either bar is missing, nothing is drawn.
            int i1 = -1, i2 = -1;
            for (int i = 0; i < count; ++i) {
                const ov::TICK* bar = s->GetTickAt(i);
                if (i1 < 0 && at(*bar, line.date1, line.time1))
                    i1 = i;
                if (i2 < 0 && at(*bar, line.date2, line.time2))
                    i2 = i;
            }
            if (i1 < 0 || i2 < 0)
                break;
            // Bar viewEnd - 1 lands half a pitch right of the plot's left edge, and each newer bar
            // one pitch further. Bars outside the view get an x outside the plot.
            auto xOf = [&](int i) { return static_cast<int>((s->viewEnd - i) * l.pitch + plot.left - l.pitch / 2); };
            const QPoint a{xOf(i1), pane.valueToY(line.price1)}, b{xOf(i2), pane.valueToY(line.price2)};
            canvas.Line(a, b, blue);
            // No percentage from a base of 0.
            QString first = Commas(line.price1);
            if (line.price1 != 0)
                first += QString::asprintf("(%.2f%%)", (line.price2 - line.price1) * 100.0 / line.price1);
            const QString second = Commas(line.price2);
            const int w1 = canvas.TextSize(first).width(), w2 = canvas.TextSize(second).width();
            // The labels go outward, the left end's to its left and the right end's to its right,
            // to stay off the segment.
            const int x1 = a.x() < b.x() ? a.x() - w1 : a.x();
            const int x2 = b.x() < a.x() ? b.x() - w2 : b.x();
            canvas.Text({x1, a.y() - 7, x1 + w1, a.y() + 7}, first, kLeft | kVCenter, blue);
            canvas.Text({x2, b.y() - 7, x2 + w2, b.y() + 7}, second, kLeft | kVCenter, blue);
            break;
        }
        case u'M': {
            // The series supplies the market and ETF kind that the tick rounding needs.
            if (!s || !pane.ladder)
                break;
            const std::vector<LadderLevel> levels = MultiBuyLadder(line.price1, *pane.ladder, s->market, s->etfGubun);
            for (const LadderLevel& v : levels) {
                const int yb = pane.valueToY(v.buy), yt = pane.valueToY(v.target);
                canvas.Line({plot.left, yb}, {plot.right, yb}, blue);
                canvas.Line({plot.left, yt}, {plot.right, yt}, colors::kLadderTarget, 1, true);
            }
            // The labels cover the lines.
            int j = 1;
            for (const LadderLevel& v : levels) {
                const QString buy = QString::number(j) + QStringLiteral("차");
                const QString target = QString::number(j) + QStringLiteral("목");
                const QSize sb = canvas.TextSize(buy), st = canvas.TextSize(target);
                const int yb = pane.valueToY(v.buy), yt = pane.valueToY(v.target);
                // The box is the text's height plus 2, centred on the line: a height of 14 spans
                // yb - 8 to yb + 8.
                const Box b{plot.left, yb - sb.height() / 2 - 1, plot.left + sb.width() + 2,
                            yb - sb.height() / 2 + sb.height() + 1};
                // Starting where the buy box ends keeps the two apart when a target and a buy lie
                // at nearly the same height.
                const Box t{b.right, yt - st.height() / 2 - 1, b.right + st.width() + 2,
                            yt - st.height() / 2 + st.height() + 1};
                canvas.FillRect(b, blue);
                canvas.Text(b, buy, kHCenter | kVCenter, Qt::white);
                canvas.FillRect(t, colors::kLadderTarget);
                canvas.Text(t, target, kHCenter | kVCenter, Qt::white);
                ++j;
            }
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace ovui::charts
