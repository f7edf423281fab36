#pragma once
// Reading the comma-separated lines of the TR and id information files: fields trimmed of blanks,
// numbers as decimal text where an empty or invalid number reads as 0. Pure; any thread.
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

class InfoFileFields {
public:
    static std::vector<std::string_view> Split(std::string_view line);
    static std::string_view Trim(std::string_view s);
    static int Number(std::string_view s);
};

}  // namespace vexa
