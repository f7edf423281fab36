#pragma once
// Turns a server name into a dotted IPv4 address text: a name that begins with a digit must be a
// strict dotted address (four parts, each 0..255); any other name goes to the broker's resolver
// module in the library's folder when there is one, then to the system resolver.
// Tests replace the resolver of host names for the whole process. Any thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

class NameResolver {
public:
    using HostLookup = std::function<std::optional<std::string>(std::string_view host)>;

    // `libraryFolder` holds the resolver module; empty: the system resolver only.
    static std::optional<std::string> Resolve(std::string_view name, const std::string& libraryFolder);
    // Strict dotted form only; nullopt when a part is missing, empty, not decimal or above 255.
    static std::optional<std::string> ParseDotted(std::string_view name);
    // Replaces the lookup of host names (tests only); an empty function restores the system's.
    static void SetHostLookupForTesting(HostLookup lookup);
};

}  // namespace vexa
