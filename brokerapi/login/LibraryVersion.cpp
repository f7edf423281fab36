/*
 * Holds one process-wide version text: a non-empty override wins, and otherwise the value fixed at
 * compile time is returned.
 */
#include "brokerapi/login/LibraryVersion.h"

#ifndef OV_VEXAAPI_VERSION
#define OV_VEXAAPI_VERSION "1,0,0,1"
#endif

namespace vexa {
namespace {
std::string& Override()
{
    static std::string v;
    return v;
}
}  // namespace

std::string LibraryVersion()
{
    return Override().empty() ? std::string(OV_VEXAAPI_VERSION) : Override();
}
void SetLibraryVersionForTesting(std::string version)
{
    Override() = std::move(version);
}

}  // namespace vexa
