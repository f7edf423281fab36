/*
 * Converts single fields by index through the shared record-line number readers, so a missing
 * field gives empty text or 0.
 */
#include "ui/core/records/RecordFields.h"

#include "common/records/RecordLine.h"

namespace ovui {

std::u16string RecordFields::Text(std::size_t i) const
{
    return std::u16string(Piece(i));
}
int RecordFields::Int(std::size_t i) const
{
    return ov::RecordLine::ReadInt(Piece(i));
}
std::int64_t RecordFields::Int64(std::size_t i) const
{
    return ov::RecordLine::ReadInt64(Piece(i));
}
double RecordFields::Double(std::size_t i) const
{
    return ov::RecordLine::ReadDouble(Piece(i));
}

char16_t RecordFields::Char(std::size_t i) const
{
    const auto p = Piece(i);
    // The check comes first because front() on an empty view is undefined.
    return p.empty() ? u'\0' : p.front();
}

}  // namespace ovui
