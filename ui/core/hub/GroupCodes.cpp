#include "ui/core/hub/GroupCodes.h"

#include <algorithm>

#include "common/packet/TextSearch.h"

namespace ovui {
namespace {

// Each place where `code` stands as a whole code (between the start or a ',' and a ',' or the
// end; an empty code is an empty one between two ','), in order.
template <class Each>
void ForEachCode(std::u16string_view codes, std::u16string_view code, Each&& each)
{
    for (std::size_t at = ov::FindField(codes, code, u','); at < codes.size();
         at = ov::FindField(codes, code, u',', at + 1))
        if (!each(at))
            return;
}

}  // namespace

bool GroupHasCode(std::u16string_view codes, std::u16string_view code)
{
    bool found = false;
    ForEachCode(codes, code, [&](std::size_t) { return !(found = true); });
    return found;
}

std::u16string GroupWithoutCode(std::u16string_view codes, std::u16string_view code)
{
    std::u16string out;
    out.reserve(codes.size());
    std::size_t kept = 0;  // what stands before it is in `out`
    ForEachCode(codes, code, [&](std::size_t at) {
        if (at < kept)
            return true;
        out.append(codes.substr(kept, at - kept));
        // The code and the ',' after it; a last code without one leaves the ',' before it.
        kept = std::min(at + code.size() + 1, codes.size());
        return true;
    });
    out.append(codes.substr(kept));
    return out;
}

}  // namespace ovui
