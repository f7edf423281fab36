// A training day's tick text from a hostile or broken server (UTF-8, as the page's text is
// decoded): every tick read must be wholly sane, and the rules that trade on the ticks, from a
// buying and from a holding account, never sell at a price of 0, never hold a negative number of
// shares and never take back what was sold.
#include <cstddef>
#include <cstdint>

#include "common/fuzz/FuzzInput.h"
#include "common/numbers/DayTime.h"
#include "common/numbers/TickSize.h"
#include "ui/training/TrainingRules.h"

namespace {

using namespace ovui::training;
using ov::fuzz::Check;

struct Sink final : TrainingSink {
    void AddLog(int, int, std::u16string, ColorRef) override {}
    void ReplaceLadderLines(std::span<const ovui::charts::ChartLine>) override {}
    void ArmNextDay() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = ov::fuzz::TextInput(data, size);
    if (!input)
        return 0;
    const std::u16string& text = *input;
    for (const int close : {0, 10000}) {
        const DayTicks parsed = ParseDayTicks(text, close);
        for (const DayTick& t : parsed.ticks) {
            Check(ov::IsTimeOfDay(t.time) && t.price > 0 && t.price < ov::kPriceLimit);
            Check(t.ask >= 0 && t.ask < ov::kPriceLimit && t.bid >= 0 && t.bid < ov::kPriceLimit);
            if (close > 0)
                Check(t.price >= 5000 && t.price <= 19000);
        }
        for (const bool holding : {false, true}) {
            Sink sink;
            TrainingRules rules(sink);
            rules.SetStrategy(TrainingStrategy::FromPacket(ov::Packet(
                u"<PKT><LIMIT>4</LIMIT><MULTI>4</MULTI><TARGET1>5</TARGET1><TARGET2>2.5</TARGET2><TARGET3>2.5</TARGET3>"
                u"<TARGET4>2.5</TARGET4><SCNT>10</SCNT><SSEC>30</SSEC><CUT>3</CUT><SEED>100000000</SEED>"
                u"<RECURSIVE>1</RECURSIVE></PKT>")));
            rules.SetStock({1, 0, u"005930", u"삼성전자", 20240102});
            rules.ResetForLoad();
            rules.StartCycle(10000, false);
            if (holding)
                rules.OnTick({90000, 10500, 10550, 10400});
            TRAINACCT last = rules.Account();
            for (const DayTick& t : parsed.ticks) {
                rules.OnTick(t);
                const TRAINACCT& a = rules.Account();
                Check(a.held >= 0);
                // A cycle's sales only grow, and every share sold brings money.
                if (a.step != 0 && last.step != 0 && a.totalQty == last.totalQty)
                    Check(a.sold >= last.sold && (a.soldQty == last.soldQty || a.sold > last.sold));
                last = a;
            }
        }
    }
    return 0;
}
