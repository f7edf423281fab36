#pragma once
// The sell settings every strategy carries for the shares it buys (target and stop percents, hold
// kind and value, split count, interval and base), moved between a strategy record, its relay
// packet, a list or trade-log line and the engine's own buy order by one set of rules. S is
// AUTOSTG or JONGASTG (the same member names). Pure, any thread.
#include <string>

#include "common/numbers/DecimalParse.h"
#include "common/packet/Packet.h"
#include "common/packet/PacketTags.h"
#include "engine/PriceHelpers.h"
#include "engine/records/AccountRecords.h"

namespace ove {

template <class S>
void ReadSellSettings(const ov::EnginePacket& p, S& s)
{
    auto num = [&](const char* tag) { return static_cast<int>(p.GetTagInt64(tag, 0)); };
    s.cut = ov::ParseDecimalDouble(p.GetTag(ov::tag::CUT));
    s.target = ov::ParseDecimalDouble(p.GetTag(ov::tag::TARGET));
    s.holdValue = ov::ParseDecimalDouble(p.GetTag(ov::tag::HOLDV));
    s.holdKind = num("HOLDTP");
    s.splitCount = num("SCNT");
    s.splitInterval = num("SSEC");
    s.targetSplitBase = num("TARGETBJ");
}

// Fields 20-23, 25 and 26 of a list or trade-log line.
template <class S>
void CopySellSettings(const S& s, CMMData& d)
{
    d.targetPct = s.target;
    d.stopPct = s.cut;
    d.holdType = s.holdKind;
    d.holdValue = s.holdValue;
    d.splitSellCount = s.splitCount;
    d.splitSellSeconds = s.splitInterval;
}

// The tags of a buy order the engine places for the strategy: percents as "%.2f", the hold kind
// and value by their magnitude.
template <class S>
void AddSellSettingTags(const S& s, ov::EnginePacket& p)
{
    p.AddTag(ov::tag::TARGET, FormatRateText(false, s.target));
    p.AddTag(ov::tag::CUT, FormatRateText(false, s.cut));
    p.AddTagInt64(ov::tag::HOLDTP, s.holdKind < 0 ? -static_cast<long long>(s.holdKind) : s.holdKind);
    p.AddTag(ov::tag::HOLDV, FormatRateText(true, s.holdValue));
    p.AddTagInt64(ov::tag::TARGETBJ, s.targetSplitBase);
    p.AddTagInt64(ov::tag::SCNT, s.splitCount);
    p.AddTagInt64(ov::tag::SSEC, s.splitInterval);
}

}  // namespace ove
