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

Key I(std::int64_t v) { Key k; k.type = Key::Int; k.i = v; return k; }
Key D(double v)
{
    Key k;
    if (std::isnan(v))
        return k;  // NaN has no place in an order: it ranks with the missing keys
    k.type = Key::Real;
    k.d = v;
    return k;
}
Key T(std::u16string_view v) { Key k; k.type = Key::Text; k.t = v; return k; }
Key None() { return Key{}; }

template <class A>
int Three(const A& a, const A& b) { return a < b ? -1 : (b < a ? 1 : 0); }

int CompareKeys(const Key& a, const Key& b)
{
    if (a.type == Key::Missing || b.type == Key::Missing)
        return Three(a.type != Key::Missing, b.type != Key::Missing);
    switch (a.type) {
    case Key::Int: return Three(a.i, b.i);
    case Key::Real: return Three(a.d, b.d);
    case Key::Text: return a.t.compare(b.t) < 0 ? -1 : (a.t == b.t ? 0 : 1);
    default: return 0;
    }
}


template <class R>
int CompareBy(const GridRecord& a, const GridRecord& b, std::u16string_view label,
              std::optional<Key> (*key)(const R&, std::u16string_view))
{
    const R* ra = std::get_if<R>(&a);
    const R* rb = std::get_if<R>(&b);
    if (!ra || !rb)
        return 0;
    const std::optional<Key> ka = key(*ra, label);
    if (!ka)
        return 0;  // a label the comparator does not list keeps every pair equal
    return CompareKeys(*ka, *key(*rb, label));
}

std::optional<Key> StockKey(const StockRow& r, std::u16string_view l)
{
    const CPKT* q = r.quote ? &*r.quote : nullptr;
    if (l == u"종목코드") return T(r.shcode);
    if (l == u"종목명") return T(r.hname);
    if (l == u"임박") return D(r.deviation);
    if (l == u"역상") return D(r.ratio);
    if (l == u"현재가") return q ? I(q->price) : None();
    if (l == u"포착가") return I(r.prc);
    if (l == u"재료일자") return T(r.edYmd);
    if (l == u"등락률") return q ? D(q->changeRate) : None();
    if (l == u"대비") return q ? I(q->changeRate < 0 ? -static_cast<std::int64_t>(q->change) : q->change) : None();
    if (l == u"거래량") return q ? I(q->volume) : None();
    if (l == u"매수잔량") return q ? I(q->btot) : None();
    if (l == u"매도잔량") return q ? I(q->stot) : None();
    if (l == u"매수강도") return q && q->sellVolume > 0 ? I(q->buyVolume / q->sellVolume) : None();
    if (l == u"메모") return T(r.memo);
    return std::nullopt;
}

Key OptD(std::optional<double> v) { return v ? D(*v) : None(); }

std::optional<Key> BalanceKey(const AccountRow& r, std::u16string_view l)
{
    if (l == u"종목코드") return T(r.Text(0));
    if (l == u"종목명") return T(r.stockName);
    if (l == u"평가손익") return I(HoldingProfit(r.quote.price, r.Int64(5), r.Int64(3)));
    if (l == u"수익률(％)") return OptD(HoldingRate(r.quote.price, r.Int64(5), r.Int64(3)));
    if (l == u"매입단가") return I(r.Int(4));
    if (l == u"현재가") return I(r.quote.price);
    if (l == u"손절가") return I(r.Int(12));
    if (l == u"1차목표가") return I(r.Int(11));
    if (l == u"보유가") return I(r.Int(13));
    if (l == u"매입총액") return I(r.Int64(3));
    if (l == u"보유수량") return I(r.Int64(5));
    if (l == u"가능수량") return I(r.Int64(6));
    if (l == u"대출일") return I(r.Int(1));
    if (l == u"만기일") return I(r.Int(2));
    return std::nullopt;
}

std::optional<Key> OrderKey(const AccountRow& r, std::u16string_view l)
{
    if (l == u"종목코드") return T(r.Text(0));
    if (l == u"주문NO") return I(r.Int(1));
    if (l == u"종목명") return T(r.stockName);
    if (l == u"매매구분") return T(r.Text(2));
    if (l == u"체결량") return I(r.Int(5));
    if (l == u"체결가") return I(r.Int(6));
    if (l == u"미체결") return I(r.Int(7));
    if (l == u"주문수량") return I(r.Int(3));
    if (l == u"주문가") return I(r.Int(4));
    if (l == u"매체") return T(r.Text(10));
    return std::nullopt;
}

std::optional<Key> StrategyKey(const AccountRow& r, std::u16string_view l)
{
    if (l == u"종목코드") return T(r.Text(0));
    if (l == u"종목명") return T(r.stockName);
    if (l == u"목표수량") return I(r.Int(14));
    if (l == u"주문수량") return I(r.Int(5));
    if (l == u"매수범위") return I(r.Int(16));
    if (l == u"현재가") return I(r.Int(10));
    if (l == u"목표선" || l == u"목표선(％)") return D(r.Double(19));
    if (l == u"손절선" || l == u"손절선(％)") return D(r.Double(20));
    if (l == u"보유선") return I(r.Int(21));
    if (l == u"분할매수횟수") return I(r.Int(17));
    if (l == u"분할매도횟수") return I(r.Int(24));
    if (l == u"분할매수시간") return I(r.Int(18));
    if (l == u"분할매도시간") return I(r.Int(25));
    if (l == u"체결시간") return I(r.Int(36));
    if (l == u"체결수량") return I(r.Int(34));
    if (l == u"@MM") return I(r.Int(30));
    if (l == u"주문NO") return I(r.Int(27));
    if (l == u"수익률") {
        const int buy = r.Int(33);
        return D(buy > 0 ? (static_cast<double>(r.Int(35)) - buy) * 100.0 / buy : -100.0);
    }
    return std::nullopt;
}

std::optional<Key> MessageKey(const LogRow& r, std::u16string_view l)
{
    if (l == u"시간") return T(r.tm);
    if (l == u"내용") return T(r.msg);
    return std::nullopt;
}

std::optional<Key> PracticeKey(const AccountRow& r, std::u16string_view l)
{
    if (l == u"종목코드") return T(r.Text(2));
    if (l == u"종목명") return T(r.Text(3));
    if (l == u"상태") return I(r.Int(4));
    if (l == u"평가손익") return I(HoldingProfit(r.quote.price, r.Int64(18), r.Int64(14)));
    if (l == u"수익률(％)") return OptD(HoldingRate(r.quote.price, r.Int64(18), r.Int64(14)));
    if (l == u"매입단가") return I(r.Int(13));
    if (l == u"현재가") return I(r.quote.price);
    if (l == u"손절가") return I(r.Int(12));
    if (l == u"목표가") return I(r.Int(11));
    if (l == u"보유가") return I(r.Int(21));
    if (l == u"매입총액") return I(r.Int64(14));
    if (l == u"보유수량") return I(r.Int64(18));
    return std::nullopt;
}

int ByName(const GridRecord& a, const GridRecord& b)
{
    const auto* ra = std::get_if<AccountRow>(&a);
    const auto* rb = std::get_if<AccountRow>(&b);
    if (!ra || !rb)
        return 0;
    return CompareKeys(T(ra->stockName), T(rb->stockName));
}

}  // namespace

int CompareStockRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    if (!hasColumn) {
        const auto* ra = std::get_if<StockRow>(&a);
        const auto* rb = std::get_if<StockRow>(&b);
        // The records that entered the list last come first.
        return ra && rb ? Three(rb->order, ra->order) : 0;
    }
    return CompareBy<StockRow>(a, b, label, &StockKey);
}

int CompareBalanceRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return hasColumn ? CompareBy<AccountRow>(a, b, label, &BalanceKey) : ByName(a, b);
}

int CompareOrderRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return hasColumn ? CompareBy<AccountRow>(a, b, label, &OrderKey) : ByName(a, b);
}

int CompareStrategyRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return hasColumn ? CompareBy<AccountRow>(a, b, label, &StrategyKey) : ByName(a, b);
}

int CompareMessageRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    return hasColumn ? CompareBy<LogRow>(a, b, label, &MessageKey) : 0;
}

int ComparePracticeRows(const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    if (!hasColumn) {
        const auto* ra = std::get_if<AccountRow>(&a);
        const auto* rb = std::get_if<AccountRow>(&b);
        return ra && rb ? Three(ra->Int64(0), rb->Int64(0)) : 0;
    }
    return CompareBy<AccountRow>(a, b, label, &PracticeKey);
}

int CompareRows(int kind, int subType, const GridRecord& a, const GridRecord& b, bool hasColumn, std::u16string_view label)
{
    switch (kind) {
    case kKindAccount:
        switch (subType) {
        case 101: case 114: return CompareBalanceRows(a, b, hasColumn, label);
        case 103: case 104: case 111: return CompareOrderRows(a, b, hasColumn, label);
        case 102: case 105: case 110: return CompareStrategyRows(a, b, hasColumn, label);
        case 3022: return CompareMessageRows(a, b, hasColumn, label);
        default: return CompareStockRows(a, b, hasColumn, label);
        }
    case kKindPractice: return ComparePracticeRows(a, b, hasColumn, label);
    case kKindLog: return CompareMessageRows(a, b, hasColumn, label);
    default: return CompareStockRows(a, b, hasColumn, label);
    }
}

void SortRows(std::vector<RowPtr>& rows, int kind, int subType, const HeaderSort& sort, std::u16string_view label)
{
    const bool hasColumn = sort.column >= 0;
    const int sign = hasColumn && !sort.ascending ? -1 : 1;
    std::stable_sort(rows.begin(), rows.end(), [&](const RowPtr& a, const RowPtr& b) {
        if (!a || !b)
            return a && !b;  // null rows last
        return sign * CompareRows(kind, subType, *a, *b, hasColumn, label) < 0;
    });
}

}  // namespace ov::grid
