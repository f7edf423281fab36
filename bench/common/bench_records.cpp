// A stock list of 2,500 rows read into records: the quote lists of a list reply into CPKT, and the
// entries of a category list (with 50 day candles each) into COVData.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/COVData.h"
#include "common/records/CPKT.h"

namespace {

constexpr int kRows = 2500;

// Widens byte by byte, one UTF-16 unit per char, so it is right for ASCII input only; the Korean
// name below is therefore a u"" literal.
std::u16string U(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The row number drives the price and the last field: row 3 gives 10030 and 100003, the same
// number the category benchmark puts in that row's SHCODE.
std::string QuoteList(int row)
{
    const std::string p = std::to_string(10000 + row * 10);
    return "93015|2|500|1.5|" + p + "|090000|" + p + "|091000|" + p + "|090500|" + p +
           "|+|10|3000000000|5000000000000|2200000000|40|2400000000|41|109.1|" + p + "|" + p + "|" + p +
           "|00|2500000000|" + std::to_string(100000 + row);
}

void BM_StockListToQuotes(benchmark::State& state)
{
    ov::Packet reply(ov::CategoryKind(ov::category::kSurge));
    std::string data;
    for (int r = 0; r < kRows; ++r)
        data += QuoteList(r) + "\n";
    reply.AddTag("DATA", U(data));
    // Allocated once outside the timed loop, so each pass parses into the same records again and
    // their construction is not measured.
    std::vector<ov::CPKT> quotes(kRows);
    for (auto _ : state) {
        // Kept in a named local because rest and every piece cut from it are views into this text.
        const std::u16string text = reply.GetTag("DATA");
        std::u16string_view rest = text;
        for (int r = 0; r < kRows && !rest.empty(); ++r) {
            const std::size_t at = rest.find(u'\n');
            quotes[r].ParseFields(rest.substr(0, at), u'|');
            // The npos check matters: npos + 1 wraps to 0, which would hand the same text to the
            // next row again.
            rest = at == rest.npos ? std::u16string_view() : rest.substr(at + 1);
        }
        benchmark::DoNotOptimize(quotes.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_StockListToQuotes)->Unit(benchmark::kMicrosecond);

// A fixed hub: no stock is ever found, and date and hour are constant, so results don't depend on
// when the benchmark runs.
class NoHub : public ov::HubView {
public:
    std::shared_ptr<const ov::Packet> FindStock(std::u16string_view) const override { return nullptr; }
    int TradingDate() const override { return 20240105; }
    int ServerHour() const override { return 10; }
};

void BM_CategoryListToRecords(benchmark::State& state)
{
    std::string candles;
    for (int d = 0; d < 50; ++d)
        candles += std::to_string(20240104 - d) + "|10000|10100|9900|10050|123456\n";
    std::vector<ov::Packet> entries;
    for (int r = 0; r < kRows; ++r) {
        ov::Packet p(ov::CategoryKind(ov::category::kSurge));
        p.AddTag("SHCODE", U(std::to_string(100000 + r)));
        p.AddTag("HNAME", u"종목");
        p.AddTagInt64("MARKET", 1);
        p.AddTag("DT", u"20240102");
        p.AddTagInt64("PRC", 10000);
        p.AddTag("DAY50", U(candles));
        p.AddTag("CPKT", U(QuoteList(r)));
        entries.push_back(std::move(p));
    }
    const NoHub hub;
    for (auto _ : state) {
        // Declared inside the loop, so the time covers freeing the records as well as building
        // them.
        std::vector<std::unique_ptr<ov::COVData>> records;
        records.reserve(kRows);
        for (const auto& e : entries)
            records.push_back(std::make_unique<ov::COVData>(e, hub));
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_CategoryListToRecords)->Unit(benchmark::kMillisecond);

}  // namespace
