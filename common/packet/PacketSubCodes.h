#pragma once
// The sub-codes a packet carries in IDX, named by the kind that carries them. The stock-list
// categories, which are also kinds, are in PacketKind.h.
#include <climits>

#include "common/packet/PacketKind.h"
#include "common/packet/PacketTags.h"

namespace ov {

// A sub-code's tag read as a number (thousands commas dropped); 0 when absent. A number past an
// int's range stays past every name.
template <class Packet>
int SubCodeOf(const Packet& p, const char* tag)
{
    const auto n = p.GetTagInt64(tag, 0);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

// The list kinds, one vocabulary across the programs: the IDX of kind::kQuery and its answers, the
// balance pane's tabs, the account grids' sub-types and the wParam of UM_LIST_CHANGED. A type of
// its own (ListKind, as the packet kinds): a bare number does not compile where a list is meant;
// one read from a packet or a message converts with ListKind{n}, ToInt writes it.
namespace lists {
inline constexpr ListKind kBalance{101};
inline constexpr ListKind kAutoTrading{102};
inline constexpr ListKind kExecuted{103};
inline constexpr ListKind kOpenOrders{104};
inline constexpr ListKind kCloseTrading{105};
inline constexpr ListKind kStockChart{106};
inline constexpr ListKind kOChart{107};
inline constexpr ListKind kPxrChart{108};
inline constexpr ListKind kHoldingChanged{109};  // re-find the current holding, as after kBalance
inline constexpr ListKind kOrderLog{110};
inline constexpr ListKind kModifyOrders{111};  // the open orders the order entry's modify panel lists
inline constexpr ListKind kAccountAmounts{112};
inline constexpr ListKind kBalance2{114};  // the holdings again, in a second view with the balance's columns
inline constexpr ListKind kNews{115};

// IDX read as a list kind; none (0) when absent.
template <class Packet>
ListKind ListOf(const Packet& p)
{
    return ListKind{SubCodeOf(p, "IDX")};
}

// The CHART_ID the balance pane's chart tab asks its bars with: 5 the stock chart, 6 the O chart;
// 0 for a list that is no chart tab.
constexpr int BalanceChartId(ListKind list)
{
    return list == kStockChart ? 5 : list == kOChart ? 6 : 0;
}
}  // namespace lists

// kind::kOrderCommand: what the engine is told to do (and what its echo reports).
namespace command {
inline constexpr int kBuy = 1;
inline constexpr int kSell = 2;
inline constexpr int kModify = 3;
inline constexpr int kCancel = 4;
inline constexpr int kSellRule = 5;      // a holding's sell rule
inline constexpr int kAutoBuy = 6;       // an automatic-buying registration
inline constexpr int kCloseBuy = 7;      // a close-price-buying registration
inline constexpr int kOrderableQty = 8;  // ask the quantity a buy may take, then place it
}  // namespace command

// kind::kPractice.
namespace practice {
inline constexpr int kSettings = 1;      // game money
inline constexpr int kRegistration = 2;  // register, change or delete a stock
inline constexpr int kTrades = 3;        // a series of trades: START, the trades, END
inline constexpr int kList = 4;          // the registrations and their quotes
}  // namespace practice

// PROC: what a strategy command, a strategy push or a practice registration does to its record. A
// type of its own, read and written only through the helpers below, so a bare number does not
// compile.
enum class Proc : int {
    kNone = 0,
    kAdd = 1,
    kChange = 2,
    kDelete = 3,
    kBelowFloor = 4,  // an automatic buy removed because its price fell below the lower bound
    kLoanDate = 5,    // a sell rule takes its holding's loan date
    kQuantity = 6,    // a sell rule takes its holding's quantity
};

constexpr int ToInt(Proc proc)
{
    return static_cast<int>(proc);
}

template <class Packet>
void AddProc(Packet& p, Proc proc)
{
    p.AddTagInt64(ov::tag::PROC, ToInt(proc));
}

template <class Packet>
void SetProc(Packet& p, Proc proc)
{
    p.SetTagInt64(ov::tag::PROC, ToInt(proc));
}

// Read as a number; kNone when absent.
template <class Packet>
Proc ProcOf(const Packet& p)
{
    return Proc(SubCodeOf(p, "PROC"));
}

// Compared as text, as the engine compares a push's PROC: "01" is not kAdd.
template <class Packet>
bool ProcIs(const Packet& p, Proc proc)
{
    const auto text = p.GetTag(ov::tag::PROC);
    return text.size() == 1 && text[0] == '0' + ToInt(proc);
}

// The notification packets the sliding popup shows.
namespace alert {
inline constexpr int kBuyFill = 1;
inline constexpr int kSellFill = 2;
inline constexpr int kModified = 3;
inline constexpr int kCancelled = 4;
inline constexpr int kRejected = 9;
inline constexpr int kSystem = 1004;
inline constexpr int kPriceAlarm = 3010;
}  // namespace alert

}  // namespace ov
