#pragma once
// The hold kind of a sell rule (`HOLDTP`, 1-8). Kinds 1-3 trail a hold line below the highest
// price once the price has reached the target line: 1 by the stepped table, 2 one percent below,
// 3 the hold percent below; 4 holds at the fixed price `HOLDV`. Kinds 5-8 are kinds 1-4 that
// start only once the target splits have sold `TARGETQTY`. Records and packets keep the kind as
// the number they carry; these names say what a number means where code decides by it.
namespace ov {

enum class HoldKind : int {
    kStepped = 1,
    kOnePercent = 2,
    kPercent = 3,
    kFixedPrice = 4,
    kSteppedAfterTarget = 5,
    kOnePercentAfterTarget = 6,
    kPercentAfterTarget = 7,
    kFixedPriceAfterTarget = 8,
};

constexpr int ToInt(HoldKind k)
{
    return static_cast<int>(k);
}

// A kind as records and packets carry it, compared with its name.
constexpr bool operator==(long long kind, HoldKind k)
{
    return kind == ToInt(k);
}

// Between kinds 5-8 and the kinds 1-4 they become: what the hold does, not when it starts.
inline constexpr int kAfterTargetStep = ToInt(HoldKind::kSteppedAfterTarget) - ToInt(HoldKind::kStepped);

constexpr bool IsHoldKind(long long kind)
{
    return kind >= ToInt(HoldKind::kStepped) && kind <= ToInt(HoldKind::kFixedPriceAfterTarget);
}

constexpr bool StartsAfterTarget(long long kind)
{
    return kind > ToInt(HoldKind::kFixedPrice) && IsHoldKind(kind);
}

// How the kind holds, whether it starts at once or after the target splits (kind 7 is
// kPercent); a number outside 1-8 stays itself and names no way.
constexpr long long HoldWay(long long kind)
{
    return StartsAfterTarget(kind) ? kind - kAfterTargetStep : kind;
}

constexpr bool IsFixedPriceHold(long long kind)
{
    return HoldWay(kind) == HoldKind::kFixedPrice;
}

constexpr bool IsPercentHold(long long kind)
{
    return HoldWay(kind) == HoldKind::kPercent;
}

constexpr bool IsOnePercentHold(long long kind)
{
    return HoldWay(kind) == HoldKind::kOnePercent;
}

static_assert(IsFixedPriceHold(4) && IsFixedPriceHold(8) && !IsFixedPriceHold(0) && !IsFixedPriceHold(12));
static_assert(IsPercentHold(3) && IsPercentHold(7) && !IsPercentHold(11));

}  // namespace ov
