// Real-time frames from a hostile server: the first bytes register a few keys (some with '*'),
// the rest is a 'D' payload that is split into records and matched against the registry as the
// socket thread does. No record may exceed the work area or claim a key it does not hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "brokerapi/realtime/CRealRegistry.h"
#include "brokerapi/realtime/RealRecordSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    vexa::CRealRegistry registry;
    const ovp::Hwnd manager{1}, window{2};
    registry.Register(manager, window, "S3_", "005930******0059**", 6);
    registry.Register(manager, window, "JIF", "", 0);
    // A registration of the input's own choosing: code, key length, keys.
    const std::string code(reinterpret_cast<const char*>(data), 3);
    const int keyLength = data[3] % 40;
    const std::size_t keysSize = data[4] % 64;
    const std::size_t head = 5 + (keysSize < size - 5 ? keysSize : size - 5);
    if (keyLength <= vexa::CRealRegistry::kMaxKey)
        registry.Register(manager, window, code, std::string(reinterpret_cast<const char*>(data) + 5, head - 5),
                          keyLength);

    std::vector<vexa::CRealRegistry::Target> targets;
    vexa::RealRecordSplitter::Split(vexa::ByteView(data + head, size - head), [&](vexa::ByteView r) {
        if (r.size() < 3 || r.size() > vexa::RealRecordSplitter::kWorkArea)
            __builtin_trap();
        const std::string_view bytes(reinterpret_cast<const char*>(r.data()), r.size());
        const int k = registry.Match(bytes.substr(0, 3), bytes.substr(3), targets);
        if (k > vexa::CRealRegistry::kMaxKey)
            __builtin_trap();
        if (!targets.empty() && std::size_t(3 + k) > r.size())
            __builtin_trap();
    });
    return 0;
}
