#include "common/ui/grid/GridSort.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>

#include "common/packet/PacketSubCodes.h"
#include "common/ui/grid/GridFigures.h"

namespace ov::grid {

// --- header cycle -----------------------------------------------------------------------------

int SortCycle::StateOf(int c) const
{
    if (c < 0 || current_.column != c)
        return 0;
    return current_.ascending ? 1 : -1;
}

HeaderSort SortCycle::Apply(int c, int state)
{
    if (state == 0)
        current_ = HeaderSort{c, true};
    else if (state == 1)
        current_ = HeaderSort{c, false};
    else
        current_ = HeaderSort{-1, true};
    return current_;
}

HeaderSort SortCycle::Click(int c, int subType)
{
    const int s = StateOf(c);
    Apply(c, s);
    states_[subType] = SortInfo{current_.column, s};
    return current_;
}

bool SortCycle::Restore(int subType, HeaderSort* applied)
{
    const auto it = states_.find(subType);
    if (it == states_.end())
        return false;
    const HeaderSort h = Apply(it->second.column, it->second.state);
    if (applied)
        *applied = h;
    return true;
}

// --- keys ---------------------------------------------------------------------------------------

namespace {

// One row's key on one column. A missing key ranks below every present one.
struct Key {
    enum Type { Missing, Int, Real, Text } type = Missing;
    std::int64_t i = 0;
    double d = 0.0;
    std::u16string_view t;
};

Key I(std::int64_t v)
{
    Key k;
    k.type = Key::Int;
    k.i = v;
    return k;
}
Key D(double v)
{
    Key k;
    if (std::isnan(v))
        return k;  // NaN has no place in an order: it ranks with the missing keys
    k.type = Key::Real;
    k.d = v;
    return k;
}
Key T(std::u16string_view v)
{
    Key k;
    k.type = Key::Text;
    k.t = v;
    return k;
}
Key None()
{
    return Key{};
}

template <class A>
int Three(const A& a, const A& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareKeys(const Key& a, const Key& b)
{
    if (a.type == Key::Missing || b.type == Key::Missing)
        return Three(a.type != Key::Missing, b.type != Key::Missing);
    switch (a.type) {
    case Key::Int:
        return Three(a.i, b.i);
    case Key::Real:
        return Three(a.d, b.d);
    case Key::Text:
        return a.t.compare(b.t) < 0 ? -1 : (a.t == b.t ? 0 : 1);
    default:
        return 0;
    }
}

// --- the columns each comparator knows --------------------------------------------------------
//
// Every table maps a column label to the function that takes a row's key on that column. The
// label is looked up once per sort, never per comparison.

template <class R>
using KeyFn = Key (*)(const R&);

template <class R>
struct KeyColumn {
    std::u16string_view label;
    KeyFn<R> key;
};

Key OptD(std::optional<double> v)
{
    return v ? D(*v) : None();
}

const KeyColumn<StockRow> kStockKeys[] = {
    {u"종목코드", [](const StockRow& r) { return T(r.shcode); }},
    {u"종목명", [](const StockRow& r) { return T(r.hname); }},
    {u"임박", [](const StockRow& r) { return D(r.deviation); }},
    {u"역상", [](const StockRow& r) { return D(r.ratio); }},
    {u"현재가", [](const StockRow& r) { return r.quote ? I(r.quote->price) : None(); }},
    {u"포착가", [](const StockRow& r) { return I(r.prc); }},
    {u"재료일자", [](const StockRow& r) { return T(r.edYmd); }},
    {u"등락률", [](const StockRow& r) { return r.quote ? D(r.quote->changeRate) : None(); }},
    {u"대비",
     [](const StockRow& r) {
         if (!r.quote)
             return None();
         const CPKT& q = *r.quote;
         return I(q.changeRate < 0 ? -static_cast<std::int64_t>(q.change) : q.change);
     }},
    {u"거래량", [](const StockRow& r) { return r.quote ? I(r.quote->volume) : None(); }},
    {u"매수잔량", [](const StockRow& r) { return r.quote ? I(r.quote->btot) : None(); }},
    {u"매도잔량", [](const StockRow& r) { return r.quote ? I(r.quote->stot) : None(); }},
    {u"매수강도",
     [](const StockRow& r) {
         return r.quote && r.quote->sellVolume > 0 ? I(r.quote->buyVolume / r.quote->sellVolume) : None();
     }},
    {u"메모", [](const StockRow& r) { return T(r.memo); }},
};

const KeyColumn<AccountRow> kBalanceKeys[] = {
    {u"종목코드", [](const AccountRow& r) { return T(r.Text(0)); }},
    {u"종목명", [](const AccountRow& r) { return T(r.stockName); }},
    {u"평가손익", [](const AccountRow& r) { return I(HoldingProfit(r.quote.price, r.Int64(5), r.Int64(3))); }},
    {u"수익률(％)", [](const AccountRow& r) { return OptD(HoldingRate(r.quote.price, r.Int64(5), r.Int64(3))); }},
    {u"매입단가", [](const AccountRow& r) { return I(r.Int(4)); }},
    {u"현재가", [](const AccountRow& r) { return I(r.quote.price); }},
    {u"손절가", [](const AccountRow& r) { return I(r.Int(12)); }},
    {u"1차목표가", [](const AccountRow& r) { return I(r.Int(11)); }},
    {u"보유가", [](const AccountRow& r) { return I(r.Int(13)); }},
    {u"매입총액", [](const AccountRow& r) { return I(r.Int64(3)); }},
    {u"보유수량", [](const AccountRow& r) { return I(r.Int64(5)); }},
    {u"가능수량", [](const AccountRow& r) { return I(r.Int64(6)); }},
    {u"대출일", [](const AccountRow& r) { return I(r.Int(1)); }},
    {u"만기일", [](const AccountRow& r) { return I(r.Int(2)); }},
};

const KeyColumn<AccountRow> kOrderKeys[] = {
    {u"종목코드", [](const AccountRow& r) { return T(r.Text(0)); }},
    {u"주문NO", [](const AccountRow& r) { return I(r.Int(1)); }},
    {u"종목명", [](const AccountRow& r) { return T(r.stockName); }},
    {u"매매구분", [](const AccountRow& r) { return T(r.Text(2)); }},
    {u"체결량", [](const AccountRow& r) { return I(r.Int(5)); }},
    {u"체결가", [](const AccountRow& r) { return I(r.Int(6)); }},
    {u"미체결", [](const AccountRow& r) { return I(r.Int(7)); }},
    {u"주문수량", [](const AccountRow& r) { return I(r.Int(3)); }},
    {u"주문가", [](const AccountRow& r) { return I(r.Int(4)); }},
    {u"매체", [](const AccountRow& r) { return T(r.Text(10)); }},
};

const KeyColumn<AccountRow> kStrategyKeys[] = {
    {u"종목코드", [](const AccountRow& r) { return T(r.Text(0)); }},
    {u"종목명", [](const AccountRow& r) { return T(r.stockName); }},
    {u"목표수량", [](const AccountRow& r) { return I(r.Int(14)); }},
    {u"주문수량", [](const AccountRow& r) { return I(r.Int(5)); }},
    {u"매수범위", [](const AccountRow& r) { return I(r.Int(16)); }},
    {u"현재가", [](const AccountRow& r) { return I(r.Int(10)); }},
    {u"목표선", [](const AccountRow& r) { return D(r.Double(19)); }},
    {u"목표선(％)", [](const AccountRow& r) { return D(r.Double(19)); }},
    {u"손절선", [](const AccountRow& r) { return D(r.Double(20)); }},
    {u"손절선(％)", [](const AccountRow& r) { return D(r.Double(20)); }},
    {u"보유선", [](const AccountRow& r) { return I(r.Int(21)); }},
    {u"분할매수횟수", [](const AccountRow& r) { return I(r.Int(17)); }},
    {u"분할매도횟수", [](const AccountRow& r) { return I(r.Int(24)); }},
    {u"분할매수시간", [](const AccountRow& r) { return I(r.Int(18)); }},
    {u"분할매도시간", [](const AccountRow& r) { return I(r.Int(25)); }},
    {u"체결시간", [](const AccountRow& r) { return I(r.Int(36)); }},
    {u"체결수량", [](const AccountRow& r) { return I(r.Int(34)); }},
    {u"@MM", [](const AccountRow& r) { return I(r.Int(30)); }},
    {u"주문NO", [](const AccountRow& r) { return I(r.Int(27)); }},
    {u"수익률",
     [](const AccountRow& r) {
         const int buy = r.Int(33);
         return D(buy > 0 ? (static_cast<double>(r.Int(35)) - buy) * 100.0 / buy : -100.0);
     }},
};

const KeyColumn<LogRow> kMessageKeys[] = {
    {u"시간", [](const LogRow& r) { return T(r.tm); }},
    {u"내용", [](const LogRow& r) { return T(r.msg); }},
};

const KeyColumn<AccountRow> kPracticeKeys[] = {
    {u"종목코드", [](const AccountRow& r) { return T(r.Text(2)); }},
    {u"종목명", [](const AccountRow& r) { return T(r.Text(3)); }},
    {u"상태", [](const AccountRow& r) { return I(r.Int(4)); }},
    {u"평가손익", [](const AccountRow& r) { return I(HoldingProfit(r.quote.price, r.Int64(18), r.Int64(14))); }},
    {u"수익률(％)", [](const AccountRow& r) { return OptD(HoldingRate(r.quote.price, r.Int64(18), r.Int64(14))); }},
    {u"매입단가", [](const AccountRow& r) { return I(r.Int(13)); }},
    {u"현재가", [](const AccountRow& r) { return I(r.quote.price); }},
    {u"손절가", [](const AccountRow& r) { return I(r.Int(12)); }},
    {u"목표가", [](const AccountRow& r) { return I(r.Int(11)); }},
    {u"보유가", [](const AccountRow& r) { return I(r.Int(21)); }},
    {u"매입총액", [](const AccountRow& r) { return I(r.Int64(14)); }},
    {u"보유수량", [](const AccountRow& r) { return I(r.Int64(18)); }},
};

// The comparators' own orders, when no column is sorted.
Key NameKey(const AccountRow& r)
{
    return T(r.stockName);
}
Key OrderKeyOfStock(const StockRow& r)
{
    // The records that entered the list last come first.
    return I(-static_cast<std::int64_t>(r.order));
}
Key RegistrationKey(const AccountRow& r)
{
    return I(r.Int64(0));
}

// A row's key on the resolved column. A record of another form than the comparator's ranks with
// the missing keys. Empty (false) when the order keeps every pair equal: a label the comparator
// does not list, or a list without an order of its own.
class KeyOfRow {
public:
    KeyOfRow() = default;
    KeyOfRow(KeyFn<StockRow> f) : stock_(f) {}
    KeyOfRow(KeyFn<AccountRow> f) : account_(f) {}
    KeyOfRow(KeyFn<LogRow> f) : log_(f) {}

    explicit operator bool() const { return stock_ || account_ || log_; }

    Key operator()(const GridRecord& g) const
    {
        if (stock_)
            return On(stock_, g);
        if (account_)
            return On(account_, g);
        if (log_)
            return On(log_, g);
        return None();
    }

private:
    template <class R>
    static Key On(KeyFn<R> f, const GridRecord& g)
    {
        const R* r = std::get_if<R>(&g);
        return r ? f(*r) : None();
    }
    KeyFn<StockRow> stock_ = nullptr;
    KeyFn<AccountRow> account_ = nullptr;
    KeyFn<LogRow> log_ = nullptr;
};

template <class R, std::size_t N>
KeyOfRow ByLabel(const KeyColumn<R> (&table)[N], std::u16string_view label)
{
    for (const KeyColumn<R>& c : table)
        if (c.label == label)
            return KeyOfRow(c.key);
    return KeyOfRow();
}

enum class Family { Stock, Balance, Order, Strategy, Message, Practice };

KeyOfRow Resolve(Family f, bool hasColumn, std::u16string_view label)
{
    switch (f) {
    case Family::Stock:
        return hasColumn ? ByLabel(kStockKeys, label) : KeyOfRow(&OrderKeyOfStock);
    case Family::Balance:
        return hasColumn ? ByLabel(kBalanceKeys, label) : KeyOfRow(&NameKey);
    case Family::Order:
        return hasColumn ? ByLabel(kOrderKeys, label) : KeyOfRow(&NameKey);
    case Family::Strategy:
        return hasColumn ? ByLabel(kStrategyKeys, label) : KeyOfRow(&NameKey);
    case Family::Message:
        return hasColumn ? ByLabel(kMessageKeys, label) : KeyOfRow();
    case Family::Practice:
        return hasColumn ? ByLabel(kPracticeKeys, label) : KeyOfRow(&RegistrationKey);
    }
    return KeyOfRow();
}

Family FamilyOf(int kind, int subType)
{
    switch (kind) {
    case kKindAccount:
        switch (subType) {
        case kSubBalance:
        case kSubBalance2:
            return Family::Balance;
        case kSubFills:
        case kSubOpenOrders:
        case kSubModifyOrders:
            return Family::Order;
        case kSubAutoTrade:
        case kSubCloseTrade:
        case kSubTradeLog:
            return Family::Strategy;
        case ov::grid::kSubLog:
            return Family::Message;
        default:
            return Family::Stock;
        }
    case kKindPractice:
        return Family::Practice;
    case kKindLog:
        return Family::Message;
    default:
        return Family::Stock;
    }
}

int CompareIn(Family f, const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    const KeyOfRow key = Resolve(f, hasColumn, label);
    if (!key)
        return 0;
    return CompareKeys(key(a), key(b));
}

// The order of a sorted list: present keys by value (reversed when descending), and the missing
// ones after all of them in either direction, as a user reading a sorted column expects.
int CompareKeysInDirection(const Key& a, const Key& b, bool descending)
{
    if (a.type == Key::Missing || b.type == Key::Missing)
        return Three(a.type == Key::Missing, b.type == Key::Missing);
    const int c = CompareKeys(a, b);
    return descending ? -c : c;
}

// --- sorting a whole list -----------------------------------------------------------------------
//
// Each row's key is taken once into a plain (key, position) pair; the pairs of one key type are
// sorted by key and then by position, which is the stable order, and the rows are then laid out
// in that order. The rows without a key keep their order among themselves and go after all
// others in both directions; null rows go last.

template <class K>
struct Ranked {
    K key;
    std::uint32_t at;
};

template <class K>
int Cmp(const K& a, const K& b)
{
    if constexpr (std::is_same_v<K, std::u16string_view>)
        return a.compare(b);
    else
        return a < b ? -1 : (b < a ? 1 : 0);
}

template <class K>
void SortRanked(std::vector<Ranked<K>>& v, bool descending)
{
    // The pairs are in row order, so a stable sort by key alone keeps equal keys in that order.
    if (descending)
        std::stable_sort(v.begin(), v.end(),
                         [](const Ranked<K>& a, const Ranked<K>& b) { return Cmp(b.key, a.key) < 0; });
    else
        std::stable_sort(v.begin(), v.end(),
                         [](const Ranked<K>& a, const Ranked<K>& b) { return Cmp(a.key, b.key) < 0; });
}

template <class K>
bool Field(const Key& k, K& out)
{
    if constexpr (std::is_same_v<K, std::int64_t>) {
        out = k.i;
        return k.type == Key::Int;
    } else if constexpr (std::is_same_v<K, double>) {
        out = k.d;
        return k.type == Key::Real;
    } else {
        out = k.t;
        return k.type == Key::Text;
    }
}

// Takes every row's key as a K straight into (key, position) pairs and sorts them; the order of
// the rows goes to `order`, the rows without a key after the others in both directions. False when a key of another
// type turns up: the caller then takes the general way.
template <class K>
bool OrderByKeys(const std::vector<RowPtr>& rows, const KeyOfRow& key, bool descending,
                 std::vector<std::uint32_t>& order)
{
    std::vector<Ranked<K>> v;
    v.reserve(rows.size());
    std::vector<std::uint32_t> missing;
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        if (!rows[i])
            continue;
        const Key k = key(*rows[i]);
        if (k.type == Key::Missing) {
            missing.push_back(i);
            continue;
        }
        Ranked<K> r{K{}, i};
        if (!Field<K>(k, r.key))
            return false;
        v.push_back(r);
    }
    SortRanked(v, descending);
    order.clear();
    order.reserve(v.size() + missing.size());
    for (const Ranked<K>& r : v)
        order.push_back(r.at);
    order.insert(order.end(), missing.begin(), missing.end());
    return true;
}

// The general way: every key compared as a Key, whatever its type.
void OrderByAnyKeys(const std::vector<RowPtr>& rows, const KeyOfRow& key, bool descending,
                    std::vector<std::uint32_t>& order)
{
    std::vector<Key> keys(rows.size());
    order.clear();
    for (std::uint32_t i = 0; i < rows.size(); ++i)
        if (rows[i]) {
            keys[i] = key(*rows[i]);
            order.push_back(i);
        }
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareKeysInDirection(keys[a], keys[b], descending) < 0;
    });
}

}  // namespace

int CompareStockRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return CompareIn(Family::Stock, a, b, hasColumn, label);
}

int CompareBalanceRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return CompareIn(Family::Balance, a, b, hasColumn, label);
}

int CompareOrderRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return CompareIn(Family::Order, a, b, hasColumn, label);
}

int CompareStrategyRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return CompareIn(Family::Strategy, a, b, hasColumn, label);
}

int CompareMessageRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return CompareIn(Family::Message, a, b, hasColumn, label);
}

int ComparePracticeRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return CompareIn(Family::Practice, a, b, hasColumn, label);
}

int CompareRows(int kind, int subType, const GridRecord& a, const GridRecord& b, bool hasColumn,
                std::u16string_view label)
{
    return CompareIn(FamilyOf(kind, subType), a, b, hasColumn, label);
}

int CompareRowsInOrder(int kind, int subType, const GridRecord& a, const GridRecord& b, const HeaderSort& sort,
                       std::u16string_view label)
{
    const bool hasColumn = sort.column >= 0;
    const KeyOfRow key = Resolve(FamilyOf(kind, subType), hasColumn, label);
    if (!key)
        return 0;
    return CompareKeysInDirection(key(a), key(b), hasColumn && !sort.ascending);
}

void SortRows(std::vector<RowPtr>& rows, int kind, int subType, const HeaderSort& sort, std::u16string_view label)
{
    const bool hasColumn = sort.column >= 0;
    const KeyOfRow key = Resolve(FamilyOf(kind, subType), hasColumn, label);
    if (!key) {
        // Every pair is equal: the rows keep their order, null rows go last.
        std::stable_partition(rows.begin(), rows.end(), [](const RowPtr& x) { return x != nullptr; });
        return;
    }
    const bool descending = hasColumn && !sort.ascending;
    // The key type of the column: that of its first present key.
    Key::Type type = Key::Missing;
    for (const RowPtr& r : rows)
        if (r && (type = key(*r).type) != Key::Missing)
            break;
    std::vector<std::uint32_t> order;
    bool done = false;
    if (type == Key::Int)
        done = OrderByKeys<std::int64_t>(rows, key, descending, order);
    else if (type == Key::Real)
        done = OrderByKeys<double>(rows, key, descending, order);
    else if (type == Key::Text)
        done = OrderByKeys<std::u16string_view>(rows, key, descending, order);
    if (!done)
        OrderByAnyKeys(rows, key, descending, order);
    // Lay the rows out in that order; the null rows, last.
    std::vector<RowPtr> sorted;
    sorted.reserve(rows.size());
    for (std::uint32_t at : order)
        sorted.push_back(std::move(rows[at]));
    sorted.resize(rows.size());
    rows.swap(sorted);
}

}  // namespace ov::grid
