#include "common/records/AccountLines.h"

namespace ov::lines {

std::string& LineWriter::At(std::size_t index)
{
    // A field past the table's size would be a field no reader knows: the line grows to hold it
    // rather than lose it, and the round-trip tests show the table is short.
    if (index >= pieces_.size())
        pieces_.resize(index + 1);
    return pieces_[index];
}

std::string LineWriter::Take() const
{
    std::string line;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        if (i > 0)
            line.push_back('|');
        line += pieces_[i];
    }
    return line;
}

}  // namespace ov::lines
