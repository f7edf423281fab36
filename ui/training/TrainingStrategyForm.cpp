/*
 * Moves the strategy between its packet and the editable texts of a form. Load fills the fields,
 * FirstBuyAmount derives the opening purchase from them, and Accept checks them in turn and
 * returns the first refusal, or nothing on success. LadderPower is also what
 * TrainingRules::StartCycle calls, so both divide the deposit by the same power.
 */
#include "ui/training/TrainingStrategyForm.h"

#include <cmath>
#include <cstdio>

#include "common/numbers/NumberText.h"
#include "common/packet/PacketTags.h"

namespace ovui::training {

namespace {

constexpr char16_t kStrategyFormTitle[] = u"오르반트레이더V2";

std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string Fixed2(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return Ascii(buf);
}

std::string TargetTag(int k)
{
    return "TARGET" + std::to_string(k);
}

}  // namespace

std::optional<std::int64_t> LadderPower(int limit, int multi)
{
    // Multiplies limit - 1 times: limit 4 and multi 4 give 5 x 5 x 5 = 125, while limit 20 and
    // multi 10 would need 11^19, which does not fit and gives none.
    std::int64_t power = 1;
    for (int i = 1; i < limit; ++i)
        if (__builtin_mul_overflow(power, static_cast<std::int64_t>(multi) + 1, &power))
            return std::nullopt;
    return power;
}

TrainingStrategyForm TrainingStrategyForm::Load(const ov::Packet& p)
{
    TrainingStrategyForm f;
    for (int k = 1; k <= kMaxBuys; ++k)
        f.targets[k - 1] = p.GetTag(TargetTag(k));
    f.sliceSeconds = p.GetTag(ov::tag::SSEC);
    f.sliceCount = p.GetTag(ov::tag::SCNT);
    f.cut = p.GetTag(ov::tag::CUT);
    f.seed = ov::FormatNumberWithCommas(p.GetTagInt64(ov::tag::SEED, 0), false);
    f.recursive = p.GetTagInt64(ov::tag::RECURSIVE, 0) != 0;
    const std::int64_t limit = p.GetTagInt64(ov::tag::LIMIT, 4), multi = p.GetTagInt64(ov::tag::MULTI, 4);
    // A stored value outside the form's choices leaves the default of 4; a MULTI of 0 counts as
    // outside here.
    if (limit > 0 && limit <= kMaxBuys)
        f.limit = static_cast<int>(limit);
    if (multi > 0 && multi <= 10)
        f.multi = static_cast<int>(multi);
    return f;
}

std::int64_t TrainingStrategyForm::FirstBuyAmount() const
{
    const auto power = LadderPower(limit, multi);
    // With limit 4 and multi 4, a seed of 10000000 gives 10000000 / 125 = 80000.
    return power ? ov::ParseInt64(seed) / *power : 0;
}

std::optional<TrainingStrategyForm::Refusal> TrainingStrategyForm::Accept(ov::Packet& live)
{
    // Every value goes into a copy first: the live packet changes only when all checks pass.
    ov::Packet p = live;
    for (int k = 1; k <= kMaxBuys; ++k) {
        const double v = ov::ParseDouble(targets[k - 1]);
        // With limit 4, targets 5 to 20 are not checked, yet they are still written with two
        // decimals.
        if (TargetShown(k) && v < 0.5)
            return Refusal{u"목표가는 0.5 보다는 커야 합니다.", u"OV TRAINING"};
        p.SetTag(TargetTag(k), Fixed2(v));
    }
    p.SetTagInt64(ov::tag::LIMIT, limit);
    p.SetTagInt64(ov::tag::MULTI, multi);
    const std::int64_t ssec = ov::ParseInt64(sliceSeconds);
    if (ssec < 1 || ssec > 999)
        return Refusal{u"분할매도시간은 1 ~ 999초 까지만 가능 합니다.", kStrategyFormTitle};
    p.SetTagInt64(ov::tag::SSEC, ssec);
    const std::int64_t scnt = ov::ParseInt64(sliceCount);
    if (scnt < 1 || scnt > 999)
        return Refusal{u"분할매도횟수는 1 ~ 999회 까지만 가능 합니다.", kStrategyFormTitle};
    p.SetTagInt64(ov::tag::SCNT, scnt);
    // The sign is dropped, so a typed -3 is stored as 3.00; the rules set a stop only for a cut
    // above 0.
    cut = Fixed2(std::fabs(ov::ParseDouble(cut)));
    p.SetTag(ov::tag::CUT, cut);
    const std::int64_t deposit = ov::ParseInt64(seed);
    if (deposit < 1'000'000 || deposit > 10'000'000'000)
        return Refusal{
            u"예수금은  1000000(백만) 보다 크거나 같고 10000000000(백억) 보다 작거나 같은 숫자만 가능 합니다.",
            kStrategyFormTitle};
    p.SetTag(ov::tag::SEED, ov::Packet::FreeText(seed));
    p.SetTagInt64(ov::tag::RECURSIVE, recursive ? 1 : 0);
    live = std::move(p);
    return std::nullopt;
}

}  // namespace ovui::training
