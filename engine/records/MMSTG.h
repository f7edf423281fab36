#pragma once
// A sell rule for one holding (target, stop and hold sells, split selling), stored by the relay
// server per member. Filled from one '|' line of the logon reply by Parse; the change pushes are
// merged by the strategy manager, which owns every rule. Plain value record.
#include <string>
#include <string_view>

namespace ove {

struct MMSTG {
    int seqNo = 0;            // SEQNO
    std::string code;         // SHCODE
    int loanDate = 0;         // LOANDT; 1 matches credit holdings due today+2 or later
    double cut = -3.0;        // CUT
    double target = 3.0;      // TARGET
    double holdValue = 0.0;   // HOLDV
    int holdKind = 0;         // HOLDTP 1-8
    int holdPrice = 0;        // HOLDPRC
    int splitCount = 0;       // SCNT
    int splitInterval = 0;    // SSEC
    int targetSplitBase = 0;  // TARGETBJ
    int targetQty = 0;        // TARGETQTY
    int unitQty = 0;          // UNITQTY
    int targetSold = 0;
    int stopSold = 0;
    int holdSold = 0;
    int orderNo = 0;  // ODRNO
    int linked = 0;
    int targetCounter = 0;
    int stopCounter = 0;
    int holdCounter = 0;
    int armedDate = 0;
    int highPrice = 0;  // HHPRC
    int qty = 0;        // QTY
    int holdMode = 0;   // HOLDMM: 1 = hold line only

    // Fills a fresh record from one logon-reply line; a leading '|' shifts every piece by one.
    void Parse(std::string_view line);
};

}  // namespace ove
