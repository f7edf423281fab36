/*
 * Cuts a comma-separated line into trimmed fields and reads numbers from them; the fields are
 * views into the caller's text, which must outlive them.
 */
#include "brokerapi/requests/InfoFileFields.h"

#include <cstdlib>
#include <string>

namespace vexa {

std::vector<std::string_view> InfoFileFields::Split(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            // The rest after the last comma is a field even when empty, so "a,,b" gives three
            // fields and "a," two.
            out.push_back(Trim(line.substr(start)));
            return out;
        }
        out.push_back(Trim(line.substr(start, comma - start)));
        start = comma + 1;
    }
}

std::string_view InfoFileFields::Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

int InfoFileFields::Number(std::string_view s)
{
    // atoi needs a terminating NUL, which a view into the line does not have.
    const std::string text(s);
    return std::atoi(text.c_str());
}

}  // namespace vexa
