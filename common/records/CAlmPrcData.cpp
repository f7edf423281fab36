/*
 * Matches incoming quotes against two alarm prices of one stock. ParseText and Update set the
 * prices; CheckPrice parses a quote into the kept `quote` object, compares its price for equality
 * and builds the alarm packet. The flags hit1 and hit2 carry over between calls and stop a price
 * from being announced twice.
 */
#include "common/records/CAlmPrcData.h"

#include "common/numbers/DecimalParse.h"
#include "common/packet/PacketSubCodes.h"
#include "common/packet/PacketTags.h"
#include "common/records/RecordLine.h"

namespace ov {

CAlmPrcData::~CAlmPrcData() = default;

void CAlmPrcData::ParseText(std::u16string_view text)
{
    const auto f = [pieces = RecordLine::Split(text, true)](std::size_t i) { return RecordLine::Piece(pieces, i); };
    seq = ParseDecimalInt32(f(0));
    shcode = f(1);
    dt = f(2);
    prc = ParseDecimalInt32(f(3));
    dt1 = f(4);
    prc1 = ParseDecimalInt32(f(5));
}

void CAlmPrcData::Update(const Packet& packet)
{
    if (packet.GetTag(ov::tag::SHCODE) != shcode)
        return;
    seq = static_cast<int>(packet.GetTagInt64(ov::tag::SEQ, seq));
    dt = packet.GetTag(ov::tag::DT, dt);
    prc = static_cast<int>(packet.GetTagInt64(ov::tag::PRC, prc));
    dt1 = packet.GetTag(ov::tag::DT1, dt1);
    prc1 = static_cast<int>(packet.GetTagInt64(ov::tag::PRC1, prc1));
}

std::unique_ptr<Packet> CAlmPrcData::CheckPrice(const Packet& quotePacket)
{
    // Once both flags are set the packet is not parsed any more, so `quote` keeps its older
    // values.
    if (hit1 == 1 && hit2 == 1)
        return nullptr;
    if (quote)
        quote->Parse(&quotePacket);
    else
        quote = std::make_unique<CPKT>(&quotePacket);

    auto announce = [this](int price) {
        auto out = std::make_unique<Packet>(ov::kind::kPlain);
        out->AddTagInt64(ov::tag::IDX, alert::kPriceAlarm);
        out->AddTag(ov::tag::SHCODE, shcode);
        out->AddTagInt64(ov::tag::PRC, price);
        return out;
    };
    // One call announces at most one price: with prc and prc1 both 5000, the first quote at 5000
    // reports prc and the next one at 5000 reports prc1.
    if (hit1 == 0 && quote->price == prc) {
        hit1 = 1;
        return announce(prc);
    }
    if (hit2 == 0 && quote->price == prc1) {
        hit2 = 1;
        return announce(prc1);
    }
    return nullptr;
}

}  // namespace ov
