// A chart library for the tests, in place of the broker's: it answers index requests with a fixed
// number and counts its start and end. It has no trade, Excel, release or report functions, so
// the library's paths for missing functions run too.
#include <cstdint>
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) int gFakeChartInitialized = 0;
__attribute__((visibility("default"))) int gFakeChartFinalized = 0;

__attribute__((visibility("default"))) int Initialize(std::intptr_t, const char* chartFolder)
{
    ++gFakeChartInitialized;
    return chartFolder && std::strlen(chartFolder) > 0 ? 1 : 0;
}
__attribute__((visibility("default"))) void Finalize()
{
    ++gFakeChartFinalized;
}
__attribute__((visibility("default"))) int RequestChartIndex(std::uint64_t, std::uint64_t, const char* data)
{
    return data && std::strcmp(data, "index") == 0 ? 77 : -33;
}
}
