// The stock search's name filter on each keystroke: a user types a name one syllable at a time
// over the 2,500-stock master, and every key release finds the first stock whose name starts with
// what the edit holds (the list rules of the stock search, StockUniverse::Search). Baseline, same
// run: a bare prefix scan of the same names held as plain strings. Both must stay far under a
// frame (16 ms) a keystroke; the ratio is what reading the names out of the stock packets costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/popups/StockUniverse.h"

namespace {

constexpr int kStocks = 2500;

// 2,500 names of two to six syllables, name-sorted as the data hub keeps them.
std::vector<std::u16string> Names()
{
    static const char16_t kSyllables[] = u"가나다라마바사아자차카타파하삼성전자셀트리온현대모비스엘지화학카오게임즈";
    const std::size_t n = std::char_traits<char16_t>::length(kSyllables);
    std::vector<std::u16string> names;
    unsigned seed = 12345;
    while (names.size() < kStocks) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t len = 2 + (seed >> 16) % 5;
        std::u16string name;
        for (std::size_t i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            name += kSyllables[(seed >> 16) % n];
        }
        names.push_back(name + std::u16string(1, char16_t(u'0' + names.size() % 10)));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What the user types, key by key: the prefixes of a name near the end of the list.
std::vector<std::u16string> Keystrokes(const std::vector<std::u16string>& names)
{
    const std::u16string& target = names[names.size() * 9 / 10];
    std::vector<std::u16string> keys;
    for (std::size_t i = 1; i <= target.size(); ++i)
        keys.push_back(target.substr(0, i));
    return keys;
}

void BM_StockSearchKeystrokes(benchmark::State& state)
{
    const auto names = Names();
    std::vector<ovui::StockUniverse::StockPtr> stocks;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto p = std::make_shared<ov::Packet>(ov::kind::kPlain);
        p->AddTag("SHCODE", u"9" + std::u16string(5 - std::to_string(i).size(), u'0') +
                                std::u16string(std::to_string(i).begin(), std::to_string(i).end()));
        p->AddTag("HNAME", names[i]);
        p->AddTagInt64("MARKET", 1 + static_cast<int>(i % 2));
        stocks.push_back(std::move(p));
    }
    ovui::StockUniverse universe(
        {.caseSensitive = true, .multiSelect = false, .unselectBeforeMove = false, .refillOnSameMarket = true});
    universe.SetStocks(stocks);
    universe.Fill();
    const auto keys = Keystrokes(names);
    for (auto _ : state)
        for (const auto& typed : keys)
            benchmark::DoNotOptimize(universe.Search(typed));
    state.counters["keys"] = static_cast<double>(keys.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_StockSearchKeystrokes)->Unit(benchmark::kMicrosecond);

void BM_BarePrefixScan(benchmark::State& state)
{
    const auto names = Names();
    const auto keys = Keystrokes(names);
    for (auto _ : state)
        for (const auto& typed : keys) {
            int found = -1;
            for (std::size_t r = 0; r < names.size(); ++r)
                if (std::u16string_view(names[r]).starts_with(typed)) {
                    found = static_cast<int>(r);
                    break;
                }
            benchmark::DoNotOptimize(found);
        }
    state.counters["keys"] = static_cast<double>(keys.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}
BENCHMARK(BM_BarePrefixScan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
