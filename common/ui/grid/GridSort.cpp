#include "common/ui/grid/GridSort.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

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

std::optional<Key> StockKey(const StockRow& r, std::u16string_view l)
{
    const CPKT* q = r.quote ? &*r.quote : nullptr;
    if (l == u"종목코드")
        return T(r.shcode);
    if (l == u"종목명")
        return T(r.hname);
    if (l == u"임박")
        return D(r.deviation);
    if (l == u"역상")
        return D(r.ratio);
    if (l == u"현재가")
        return q ? I(q->price) : None();
    if (l == u"포착가")
        return I(r.prc);
    if (l == u"재료일자")
        return T(r.edYmd);
    if (l == u"등락률")
        return q ? D(q->changeRate) : None();
    if (l == u"대비")
        return q ? I(q->changeRate < 0 ? -static_cast<std::int64_t>(q->change) : q->change) : None();
    if (l == u"거래량")
        return q ? I(q->volume) : None();
    if (l == u"매수잔량")
        return q ? I(q->btot) : None();
    if (l == u"매도잔량")
        return q ? I(q->stot) : None();
    if (l == u"매수강도")
        return q && q->sellVolume > 0 ? I(q->buyVolume / q->sellVolume) : None();
    if (l == u"메모")
        return T(r.memo);
    return std::nullopt;
}

Key OptD(std::optional<double> v)
{
    return v ? D(*v) : None();
}

std::optional<Key> BalanceKey(const AccountRow& r, std::u16string_view l)
{
    if (l == u"종목코드")
        return T(r.Text(0));
    if (l == u"종목명")
        return T(r.stockName);
    if (l == u"평가손익")
        return I(HoldingProfit(r.quote.price, r.Int64(5), r.Int64(3)));
    if (l == u"수익률(％)")
        return OptD(HoldingRate(r.quote.price, r.Int64(5), r.Int64(3)));
    if (l == u"매입단가")
        return I(r.Int(4));
    if (l == u"현재가")
        return I(r.quote.price);
    if (l == u"손절가")
        return I(r.Int(12));
    if (l == u"1차목표가")
        return I(r.Int(11));
    if (l == u"보유가")
        return I(r.Int(13));
    if (l == u"매입총액")
        return I(r.Int64(3));
    if (l == u"보유수량")
        return I(r.Int64(5));
    if (l == u"가능수량")
        return I(r.Int64(6));
    if (l == u"대출일")
        return I(r.Int(1));
    if (l == u"만기일")
        return I(r.Int(2));
    return std::nullopt;
}

std::optional<Key> OrderKey(const AccountRow& r, std::u16string_view l)
{
    if (l == u"종목코드")
        return T(r.Text(0));
    if (l == u"주문NO")
        return I(r.Int(1));
    if (l == u"종목명")
        return T(r.stockName);
    if (l == u"매매구분")
        return T(r.Text(2));
    if (l == u"체결량")
        return I(r.Int(5));
    if (l == u"체결가")
        return I(r.Int(6));
    if (l == u"미체결")
        return I(r.Int(7));
    if (l == u"주문수량")
        return I(r.Int(3));
    if (l == u"주문가")
        return I(r.Int(4));
    if (l == u"매체")
        return T(r.Text(10));
    return std::nullopt;
}

std::optional<Key> StrategyKey(const AccountRow& r, std::u16string_view l)
{
    if (l == u"종목코드")
        return T(r.Text(0));
    if (l == u"종목명")
        return T(r.stockName);
    if (l == u"목표수량")
        return I(r.Int(14));
    if (l == u"주문수량")
        return I(r.Int(5));
    if (l == u"매수범위")
        return I(r.Int(16));
    if (l == u"현재가")
        return I(r.Int(10));
    if (l == u"목표선" || l == u"목표선(％)")
        return D(r.Double(19));
    if (l == u"손절선" || l == u"손절선(％)")
        return D(r.Double(20));
    if (l == u"보유선")
        return I(r.Int(21));
    if (l == u"분할매수횟수")
        return I(r.Int(17));
    if (l == u"분할매도횟수")
        return I(r.Int(24));
    if (l == u"분할매수시간")
        return I(r.Int(18));
    if (l == u"분할매도시간")
        return I(r.Int(25));
    if (l == u"체결시간")
        return I(r.Int(36));
    if (l == u"체결수량")
        return I(r.Int(34));
    if (l == u"@MM")
        return I(r.Int(30));
    if (l == u"주문NO")
        return I(r.Int(27));
    if (l == u"수익률") {
        const int buy = r.Int(33);
        return D(buy > 0 ? (static_cast<double>(r.Int(35)) - buy) * 100.0 / buy : -100.0);
    }
    return std::nullopt;
}

std::optional<Key> MessageKey(const LogRow& r, std::u16string_view l)
{
    if (l == u"시간")
        return T(r.tm);
    if (l == u"내용")
        return T(r.msg);
    return std::nullopt;
}

std::optional<Key> PracticeKey(const AccountRow& r, std::u16string_view l)
{
    if (l == u"종목코드")
        return T(r.Text(2));
    if (l == u"종목명")
        return T(r.Text(3));
    if (l == u"상태")
        return I(r.Int(4));
    if (l == u"평가손익")
        return I(HoldingProfit(r.quote.price, r.Int64(18), r.Int64(14)));
    if (l == u"수익률(％)")
        return OptD(HoldingRate(r.quote.price, r.Int64(18), r.Int64(14)));
    if (l == u"매입단가")
        return I(r.Int(13));
    if (l == u"현재가")
        return I(r.quote.price);
    if (l == u"손절가")
        return I(r.Int(12));
    if (l == u"목표가")
        return I(r.Int(11));
    if (l == u"보유가")
        return I(r.Int(21));
    if (l == u"매입총액")
        return I(r.Int64(14));
    if (l == u"보유수량")
        return I(r.Int64(18));
    return std::nullopt;
}

enum class Family { Stock, Balance, Order, Strategy, Message, Practice };

template <class R>
std::optional<Key> KeyOf(const GridRecord& record, std::u16string_view label,
                         std::optional<Key> (*key)(const R&, std::u16string_view))
{
    const R* r = std::get_if<R>(&record);
    if (r)
        return key(*r, label);
    // Whether the comparator lists the label does not depend on the row: ask a blank record. A
    // record of another form ranks with the missing keys.
    static const R blank{};
    return key(blank, label) ? std::optional<Key>(None()) : std::nullopt;
}

std::optional<Key> NameKey(const AccountRow& r, std::u16string_view)
{
    return T(r.stockName);
}
std::optional<Key> OrderKeyOfStock(const StockRow& r, std::u16string_view)
{
    // The records that entered the list last come first.
    return I(-static_cast<std::int64_t>(r.order));
}
std::optional<Key> RegistrationKey(const AccountRow& r, std::u16string_view)
{
    return I(r.Int64(0));
}

// The row's key in the family's order; nothing when the order keeps every pair equal (a label the
// comparator does not list, or a list without an order of its own).
std::optional<Key> KeyFor(Family f, const GridRecord& record, bool hasColumn, std::u16string_view label)
{
    switch (f) {
    case Family::Stock:
        return hasColumn ? KeyOf<StockRow>(record, label, &StockKey) : KeyOf<StockRow>(record, label, &OrderKeyOfStock);
    case Family::Balance:
        return KeyOf<AccountRow>(record, label, hasColumn ? &BalanceKey : &NameKey);
    case Family::Order:
        return KeyOf<AccountRow>(record, label, hasColumn ? &OrderKey : &NameKey);
    case Family::Strategy:
        return KeyOf<AccountRow>(record, label, hasColumn ? &StrategyKey : &NameKey);
    case Family::Message:
        return hasColumn ? KeyOf<LogRow>(record, label, &MessageKey) : std::nullopt;
    case Family::Practice:
        return KeyOf<AccountRow>(record, label, hasColumn ? &PracticeKey : &RegistrationKey);
    }
    return std::nullopt;
}

Family FamilyOf(int kind, int subType)
{
    switch (kind) {
    case kKindAccount:
        switch (subType) {
        case 101:
        case 114:
            return Family::Balance;
        case 103:
        case 104:
        case 111:
            return Family::Order;
        case 102:
        case 105:
        case 110:
            return Family::Strategy;
        case 3022:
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
    const std::optional<Key> ka = KeyFor(f, a, hasColumn, label);
    if (!ka)
        return 0;
    return CompareKeys(*ka, *KeyFor(f, b, hasColumn, label));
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

void SortRows(std::vector<RowPtr>& rows, int kind, int subType, const HeaderSort& sort, std::u16string_view label)
{
    const bool hasColumn = sort.column >= 0;
    const Family f = FamilyOf(kind, subType);
    // Each row's key is taken once; the sort then compares keys only.
    struct Keyed {
        Key key;
        RowPtr row;
    };
    const auto first = std::find_if(rows.begin(), rows.end(), [](const RowPtr& x) { return x != nullptr; });
    if (first == rows.end() || !KeyFor(f, **first, hasColumn, label)) {
        // Every pair is equal (whether a pair is ordered does not depend on the rows): the rows
        // keep their order, null rows go last.
        std::stable_partition(rows.begin(), rows.end(), [](const RowPtr& x) { return x != nullptr; });
        return;
    }
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    std::size_t nulls = 0;
    for (RowPtr& r : rows) {
        if (!r) {
            ++nulls;
            continue;
        }
        Key k = *KeyFor(f, *r, hasColumn, label);
        keyed.push_back(Keyed{k, std::move(r)});
    }
    const bool descending = hasColumn && !sort.ascending;
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        return descending ? CompareKeys(b.key, a.key) < 0 : CompareKeys(a.key, b.key) < 0;
    });
    rows.clear();
    for (Keyed& k : keyed)
        rows.push_back(std::move(k.row));
    rows.resize(rows.size() + nulls);
}

}  // namespace ov::grid
