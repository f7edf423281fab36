#pragma once
// Reading the engine's account lines by the record-line rules both programs share
// (common/records/RecordLine.h): fields cut at '|' (no leading separator), a missing field is
// empty text, and empty text reads as 0. Numbers are read with '.' as the point whatever the
// desktop's locale. The records read their fields through the line tables both programs share
// (common/records/AccountLines.h, `Read`); the plain accessors serve lines that have no table. Also
// the step every stock record takes after its fields: the stock master
// lends it the name, market and fund flag, and seeds its quote snapshot. No state; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/AccountLines.h"
#include "common/records/CPKT.h"
#include "common/records/HubView.h"

namespace ovui {

class RecordFields : public ov::lines::LineReader<char16_t> {
public:
    // The fields are views into `line`, which must outlive this object.
    explicit RecordFields(std::u16string_view line) : LineReader(line) {}
    RecordFields(std::u16string&&) = delete;

    std::u16string Text(std::size_t i) const;
    int Int(std::size_t i) const;
    std::int64_t Int64(std::size_t i) const;
    double Double(std::size_t i) const;
    // The field's first character, '\0' when the field is empty.
    char16_t Char(std::size_t i) const;
};

// The stock-master step. Code not in the master (or no master): nothing changes. Found: name,
// market and fund flag from HNAME, MARKET, ETFGUBUN; the quote gets the code, is cleared, and
// takes `priceSeed` as its price when that is above 0. Returns whether the code was found.
bool ApplyStockMaster(const ov::HubView* master, const std::u16string& code, int priceSeed, std::u16string& name,
                      int& market, int& etfFlag, ov::CPKT& quote);

}  // namespace ovui
