#include "common/records/HOGA.h"

namespace ov {

std::u16string HOGA::FormatTime(std::u16string_view today) const
{
    const std::u16string_view t = time;
    if (t.size() >= 14) {
        std::u16string out;
        if (t.substr(0, 8) == today) {
            out.append(t.substr(8, 2)).append(u":").append(t.substr(10, 2)).append(u":").append(t.substr(12, 2));
        } else {
            out.append(t.substr(4, 2)).append(u"/").append(t.substr(6, 2)).append(u" ");
            out.append(t.substr(8, 2)).append(u":").append(t.substr(10, 2));
        }
        return out;
    }
    if (t.size() == 6 && row > 10) {
        std::u16string out;
        out.append(t.substr(0, 2)).append(u":").append(t.substr(2, 2)).append(u":").append(t.substr(4, 2));
        return out;
    }
    return {};
}

}  // namespace ov
