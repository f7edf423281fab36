#pragma once
// How the data hub reads the relay's texts: line lists, a line's fields and tags, as views into
// the packet's text (a master reads two tags of every one of its many lines).
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Lines.h"
#include "ui/core/records/RecordFields.h"

namespace ovui {

// Calls `each` with every line of a line list (the one line rule, platform/text/Lines.h, with
// empty lines skipped) as a view into `text`.
template <class Each>
void ForEachLine(std::u16string_view text, Each&& each)
{
    for (std::u16string_view line : ovp::SplitLines(text))
        if (!line.empty())
            each(line);
}

// The lines of a line list, as copies: the lists are read straight from a packet's tag.
inline std::vector<std::u16string> Lines(std::u16string_view text)
{
    std::vector<std::u16string> out;
    ForEachLine(text, [&](std::u16string_view line) { out.emplace_back(line); });
    return out;
}

// A line's fields; one leading '|' is skipped.
inline RecordFields Fields(std::u16string_view line)
{
    if (!line.empty() && line.front() == u'|')
        line.remove_prefix(1);
    return RecordFields(line);
}

}  // namespace ovui
