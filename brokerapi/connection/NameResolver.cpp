/*
 * Produces dotted IPv4 text for a server name, or nothing when no valid address comes out. Resolve
 * picks the route: a leading digit leads to the strict parser alone, while other names go to the
 * replaced lookup if one is set, else to the plug-in module and then the system. Whatever a lookup
 * returns must pass the same parser. The only shared state is the replaceable lookup, guarded by
 * its own mutex.
 */
#include "brokerapi/connection/NameResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/dynlib/DynamicLibrary.h"
#include "platform/dynlib/NativeName.h"

namespace vexa {
namespace {

std::mutex gLookupMutex;
NameResolver::HostLookup gLookup;

std::optional<std::string> SystemLookup(std::string_view host)
{
    // AF_INET limits the answers to IPv4, which is what makes the cast to sockaddr_in below valid.
    // Only the first answer is used.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &res) != 0 || !res)
        return std::nullopt;
    char buf[INET_ADDRSTRLEN] = {};
    auto* sin = reinterpret_cast<sockaddr_in*>(res->ai_addr);
    inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf);
    freeaddrinfo(res);
    return std::string(buf);
}

// The broker's optional resolver module beside the library, asked first and unloaded after each
// use, as the broker ships it.
std::optional<std::string> PluginLookup(std::string_view host, const std::string& folder)
{
    if (folder.empty())
        return std::nullopt;
    const std::filesystem::path module = std::filesystem::path(folder) / ovp::NativeModulePath("VoDorEzi.dll");
    if (!std::filesystem::exists(module))
        return std::nullopt;
    ovp::DynamicLibrary lib;
    if (!lib.open(module))
        return std::nullopt;
    auto fn = lib.function<hostent* (*)(const char*)>("egethostbyname");
    if (!fn)
        return std::nullopt;
    // The hostent belongs to the module, so its four bytes are formatted into a local buffer
    // before lib goes out of scope.
    hostent* he = fn(std::string(host).c_str());
    if (!he || he->h_addrtype != AF_INET || !he->h_addr_list || !he->h_addr_list[0])
        return std::nullopt;
    const auto* a = reinterpret_cast<const unsigned char*>(he->h_addr_list[0]);
    char buf[20];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return std::string(buf);
}

}  // namespace

std::optional<std::string> NameResolver::ParseDotted(std::string_view name)
{
    unsigned parts[4];
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= name.size() || name[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        std::size_t digits = 0;
        unsigned v = 0;
        // Up to four digits are read, one more than is allowed, so that "1234" is caught by the
        // digits > 3 test while v cannot pass 9999.
        while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && digits < 4) {
            v = v * 10 + unsigned(name[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || v > 255)
            return std::nullopt;
        parts[i] = v;
    }
    if (pos != name.size())
        return std::nullopt;
    char buf[20];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return std::string(buf);
}

std::optional<std::string> NameResolver::Resolve(std::string_view name, const std::string& libraryFolder)
{
    if (name.empty())
        return std::nullopt;
    // A name such as "1.example.com" is never looked up: it begins with a digit, so it fails as a
    // malformed address.
    if (name[0] >= '0' && name[0] <= '9')
        return ParseDotted(name);
    HostLookup lookup;
    {
        // The function is copied under the lock and called after it, so a slow lookup holds up
        // neither other callers nor a replacement.
        std::lock_guard lock(gLookupMutex);
        lookup = gLookup;
    }
    std::optional<std::string> r;
    if (lookup) {
        r = lookup(name);
    } else {
        r = PluginLookup(name, libraryFolder);
        if (!r)
            r = SystemLookup(name);
    }
    if (r && !ParseDotted(*r))
        return std::nullopt;
    return r;
}

void NameResolver::SetHostLookupForTesting(HostLookup lookup)
{
    std::lock_guard lock(gLookupMutex);
    gLookup = std::move(lookup);
}

}  // namespace vexa
