#pragma once
// Reading '|' lines that have no table by the record-line rules both programs share
// (common/records/RecordLine.h): fields cut at '|' (no leading separator), a missing field is
// empty text, and empty text reads as 0. Numbers are read with '.' as the point whatever the
// desktop's locale. The account records read theirs through the line tables
// (common/records/AccountRecords.h). No state; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/AccountLines.h"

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

}  // namespace ovui
