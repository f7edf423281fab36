/*
 * Zero-pads the time so keys sort chronologically: 90500 becomes 090500.
 */
#include "common/records/PXR.h"

#include <cstdio>

namespace ov {

std::string PXR::MakeKey(int date, int time)
{
    char key[32];
    std::snprintf(key, sizeof key, "%d%06d", date, time);
    return key;
}

}  // namespace ov
