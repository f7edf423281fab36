#pragma once
// One alarm-price pair of one stock (two prices with their dates). On every quote CheckPrice tells,
// once per price for the record's life, when the stock trades exactly at an alarm price. No lock
// of its own: the data hub decides which threads touch it.
#include <memory>
#include <string>
#include <string_view>

#include "common/packet/Packet.h"
#include "common/records/CPKT.h"

namespace ov {

class CAlmPrcData {
public:
    CAlmPrcData() = default;
    CAlmPrcData(const CAlmPrcData&) = delete;
    CAlmPrcData& operator=(const CAlmPrcData&) = delete;
    ~CAlmPrcData();

    // "SEQ|SHCODE|DT|PRC|DT1|PRC1", one leading '|' allowed. The hit flags are kept.
    void ParseText(std::u16string_view text);
    // Only for a packet whose SHCODE equals shcode: SEQ, DT, PRC, DT1, PRC1, each keeping the
    // current value when absent. The hit flags are kept.
    void Update(const Packet& packet);
    // A new packet {GBN 0, IDX 3010, SHCODE, PRC} the first time the quote's price equals prc (then
    // prc1), else null. A price that jumps over an alarm price announces nothing.
    std::unique_ptr<Packet> CheckPrice(const Packet& quotePacket);

    int seq = 0;
    std::u16string shcode;
    std::u16string dt;
    int prc = 0;
    std::u16string dt1;
    int prc1 = 0;
    int hit1 = 0;
    int hit2 = 0;
    std::unique_ptr<CPKT> quote;
};

}  // namespace ov
