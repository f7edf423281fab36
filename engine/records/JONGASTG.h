#pragma once
// A close-price-buy strategy: buy once near the close within a date range, then manage the
// holding with its sell settings. Filled from one '|' line of the logon reply by Parse; owned by
// the strategy manager. Plain value record.
#include <string>
#include <string_view>

namespace ove {

struct JONGASTG {
    int seq = 0;              // SEQ
    std::string code;         // SHCODE
    int startDate = 0;        // ST
    int endDate = 0;          // ED
    int qty = 0;              // QTY
    double cut = 0.0;         // CUT
    double target = 0.0;      // TARGET
    double holdValue = 0.0;   // HOLDV
    int holdKind = 0;         // HOLDTP
    int splitCount = 0;       // SCNT
    int splitInterval = 0;    // SSEC
    int targetSplitBase = 0;  // TARGETBJ
    unsigned char skip = 0;
    bool queryInFlight = false;  // one orderable-quantity query at a time
    bool buyInFlight = false;    // its buy is sent and not yet accepted, refused or timed out
    int orderNo = 0;             // ODRNO
    int orderPrice = 0;
    int orderQty = 0;
    std::string name;  // HNAME

    void Parse(std::string_view line);
};

}  // namespace ove
