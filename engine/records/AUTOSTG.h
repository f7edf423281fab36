#pragma once
// An automatic-buy strategy: buy between two price bounds in steps, then manage the bought shares
// with its sell settings. Filled from one '|' line of the logon reply by Parse; owned by the
// strategy manager. Plain value record.
#include <string>
#include <string_view>

namespace ove {

struct AUTOSTG {
    int seq = 0;              // SEQ
    std::string code;         // SHCODE
    std::string creditCode;   // SINCODE_S
    int lowerBound = 0;       // APRC
    int upperBound = 0;       // BPRC
    int count = 0;            // CNT
    int interval = 0;         // SEC
    int qty = 0;              // QTY
    int unitQty = 1;          // UNITQTY
    int boughtQty = 0;        // BUYQTY
    double cut = 0.0;         // CUT
    double target = 0.0;      // TARGET
    double holdValue = 0.0;   // HOLDV
    int holdKind = 1;         // HOLDTP
    int splitCount = 0;       // SCNT
    int splitInterval = 0;    // SSEC
    int targetSplitBase = 0;  // TARGETBJ
    int counter = 0;
    unsigned char belowBound = 0;
    // Never more than QTY: one orderable-quantity query in flight at a time, and the quantity of
    // orders sent but not yet answered counts as bought until its reply, failure or time-out.
    bool queryInFlight = false;
    int pendingQty = 0;
    std::string name;  // HNAME

    void Parse(std::string_view line);
};

}  // namespace ove
