// A replay day's page from a hostile or broken server (the packet's text, its DATA and CDATA taken
// as already decoded): every tick and snapshot read must be wholly sane, and the replay book takes
// each of them, with the tips of every row, under the sanitizers.
#include <cstddef>
#include <cstdint>

#include "common/fuzz/FuzzInput.h"
#include "common/numbers/DayTime.h"
#include "common/numbers/TickSize.h"
#include "ui/training/ReplayBook.h"
#include "ui/training/ReplayDay.h"

using namespace ovui::training;
using ov::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = ov::fuzz::TextInput(data, size);
    if (!input)
        return 0;
    const std::u16string& text = *input;
    // The page as a packet, and the same text as both decoded tags.
    for (const ov::Packet& page :
         {ov::Packet(text), ov::Packet(u"<PKT><DATA>" + text + u"</DATA><CDATA>" + text + u"</CDATA></PKT>")}) {
        const ReplayDay day = ParseDayData(page, [](std::u16string_view e) { return std::u16string(e); });
        ReplayBook book;
        ov::Packet info(ov::kind::kReplayData);
        info.AddTag("SHCODE", u"005930");
        info.AddTag("MARKET", u"1");
        info.AddTag("KPRC", u"10000");
        book.SetInfo(info);
        for (const PLAYTICK& t : day.ticks) {
            Check(ov::IsTimeOfDay(t.time) && t.bestAsk >= 0 && t.bestAsk < ov::kPriceLimit && t.bestBid >= 0 &&
                  t.bestBid < ov::kPriceLimit && t.totalAsk >= 0 && t.totalBid >= 0);
            book.ApplyTick(t);
        }
        for (const ov::CPKT& s : day.snapshots) {
            Check(ov::IsTimeOfDay(s.time) && s.price > 0 && s.low > 0 && s.low <= s.price && s.price <= s.high);
            book.ApplySnapshot(s);
        }
        const auto state = book.Snapshot();
        for (int y = 0; y < 40 * 18; y += 18)
            (void)LevelTip(*state, y);
        (void)book.TakeDirty();
    }
    return 0;
}
