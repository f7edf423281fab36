#pragma once
// One holding of the account as the engine keeps it. ToText gives the '|' line that the user
// interface reads field by field (holdings list), so field order and number forms are fixed.
// Plain value record; the strategy manager owns it and uses it on its own lock.
#include <cstdint>
#include <string>

#include "common/records/CPKT.h"

namespace ove {

struct MMSTG;

class CJanData {
public:
    std::string code;  // SHCODE
    int loanDate = 0;  // LOANDT, 0 for a cash holding
    int secondDate = 0;
    std::int64_t amount = 0;
    int basePrice = 0;
    std::int64_t holdingQty = 0;
    std::int64_t sellableQty = 0;
    int holdKind = -1;  // HOLDTP of the linked rule
    double targetPercent = 3.0;
    double stopPercent = -3.0;
    double holdPercent = -3.0;
    int targetLine = 0;
    int stopLine = 0;
    int holdLine = 0;        // 0 none, 1 armed, above 1 the price
    int splitCount = 10;     // SCNT
    int splitInterval = 30;  // SSEC
    int ruleNumber = 0;      // SEQNO of the linked rule
    int currentPrice = 0;
    std::string text = "00";
    int reserved1 = 0;
    int reserved2 = 0;
    int targetSplitBase = 0;  // TARGETBJ
    int holdMode = 0;         // HOLDMM

    // Not written by ToText.
    std::string name;  // HNAME
    int market = 1;
    int etf = 0;            // ETFGUBUN
    MMSTG* rule = nullptr;  // non-owning; cleared by the manager before the rule goes
    ov::CPKT quote;         // the last quote of the stock

    std::string ToText() const;
};

}  // namespace ove
