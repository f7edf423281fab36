/*
 * Both overloads share one template that takes lines off the front of a shrinking view.
 */
#include "platform/text/Lines.h"

namespace ovp {
namespace {

template <class Char>
std::vector<std::basic_string_view<Char>> CutLines(std::basic_string_view<Char> text, CarriageReturns cr)
{
    // "a\n\nb\n" gives "a", "" and "b": the last LF leaves the text empty, which ends the loop.
    std::vector<std::basic_string_view<Char>> lines;
    while (!text.empty()) {
        const std::size_t end = text.find(Char('\n'));
        std::basic_string_view<Char> line = text.substr(0, end);
        if (cr == CarriageReturns::Drop)
            while (!line.empty() && line.back() == Char('\r'))
                line.remove_suffix(1);
        lines.push_back(line);
        // This has to come before end + 1, which for npos wraps to 0 and would loop forever.
        if (end == std::basic_string_view<Char>::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text, CarriageReturns cr)
{
    return CutLines(text, cr);
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text, CarriageReturns cr)
{
    return CutLines(text, cr);
}

}  // namespace ovp
