/*
 * Passes each call on to the platform's current secret store, asked for anew every time, and
 * reduces its result codes to true, false or no value.
 */
#include "common/config/PlatformConfigSecrets.h"

#include "platform/secrets/SecretStore.h"

namespace ov {
namespace {
constexpr std::string_view kProgram = "OVE1";
}

std::string PlatformConfigSecrets::Name(std::string_view key) const
{
    return std::to_string(member_) + "." + std::string(key);
}

bool PlatformConfigSecrets::Available()
{
    if (!available_) {
        std::string ignored;
        // Only NoService counts as absent, so a probe item that was never stored still shows that
        // a service answers; the value read is dropped.
        available_ = ovp::CurrentSecretStore().lookup(kProgram, Name("probe"), ignored) != ovp::SecretResult::NoService;
    }
    return *available_;
}

bool PlatformConfigSecrets::Store(std::string_view key, std::string_view value)
{
    return ovp::CurrentSecretStore().store(kProgram, Name(key), value) == ovp::SecretResult::Ok;
}

std::optional<std::string> PlatformConfigSecrets::Lookup(std::string_view key)
{
    std::string value;
    // A result other than Ok gives none, so callers cannot tell a missing item from a failed read.
    if (ovp::CurrentSecretStore().lookup(kProgram, Name(key), value) != ovp::SecretResult::Ok)
        return std::nullopt;
    return value;
}

void PlatformConfigSecrets::Remove(std::string_view key)
{
    ovp::CurrentSecretStore().clear(kProgram, Name(key));
}

}  // namespace ov
