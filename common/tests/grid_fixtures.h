#pragma once
// Small record makers for the grid tests: a quote, a stock-list row, account lines with the
// fields the grids read, and a data hub with a stock master.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/ui/grid/GridRecords.h"

namespace gridtest {

using namespace ov;
using namespace ov::grid;

inline CPKT Quote(int price, int sign = 3, int change = 0, double rate = 0.0)
{
    CPKT q;
    q.price = price;
    q.sign = sign;
    q.change = change;
    q.changeRate = rate;
    q.hasCode = 1;
    q.code = "A005930";
    return q;
}

// One fill of the order book's fills list.
inline CPKT Fill(int price, int sign, int volume, const char* side)
{
    CPKT q = Quote(price, sign);
    q.tradeVolume = volume;
    q.tradeSide = side;
    return q;
}

inline StockRow Stock(std::u16string code, std::u16string name, int order, std::optional<CPKT> quote = std::nullopt)
{
    StockRow r;
    r.valid = 1;
    r.shcode = std::move(code);
    r.hname = std::move(name);
    r.order = order;
    r.quote = std::move(quote);
    return r;
}

// An account line with the given fields set (the others empty).
inline AccountRow Line(std::map<int, std::u16string> fields, std::u16string name = {}, CPKT quote = CPKT())
{
    int last = fields.empty() ? 0 : fields.rbegin()->first;
    std::u16string text;
    for (int i = 0; i <= last; ++i) {
        if (i)
            text += u'|';
        if (auto it = fields.find(i); it != fields.end())
            text += it->second;
    }
    return AccountRow::FromLine(text, std::move(name), &quote);
}

inline std::u16string Num(long long v)
{
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

// A holding: code, quantity, purchase total, unit price, strategy number, price.
inline AccountRow Holding(std::u16string code, std::u16string name, long long qty, long long total, int price,
                          int strategy = 0)
{
    return Line({{0, code},
                 {3, Num(total)},
                 {4, Num(qty ? total / qty : 0)},
                 {5, Num(qty)},
                 {6, Num(qty)},
                 {16, Num(strategy)}},
                std::move(name), Quote(price, 2));
}

class FakeHub : public GridHub {
public:
    std::map<std::u16string, std::shared_ptr<const Packet>> master;
    std::set<std::u16string> favorites, closePrice;
    std::u16string contextCode;
    int contextPrice = -1;

    void Add(const std::u16string& code, const std::u16string& name)
    {
        auto p = std::make_shared<Packet>(ov::kind::kPlain);
        p->AddTag("SHCODE", code);
        p->AddTag("HNAME", name);
        p->AddTag("CPRC", u"100");
        master[code] = p;
    }
    std::shared_ptr<const Packet> FindStock(std::u16string_view code) const override
    {
        auto it = master.find(std::u16string(code));
        return it == master.end() ? nullptr : it->second;
    }
    bool IsFavorite(std::u16string_view code) const override { return favorites.count(std::u16string(code)) > 0; }
    bool IsClosePriceStock(std::u16string_view code) const override
    {
        return closePrice.count(std::u16string(code)) > 0;
    }
    void SetContextStock(std::u16string_view code, int price) override
    {
        contextCode = code;
        contextPrice = price;
    }
};

}  // namespace gridtest
