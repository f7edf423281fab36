#pragma once
// The secret store on the desktop's Secret Service (GNOME Keyring, KWallet's service) through
// libsecret. Each call waits at most the time-out: a service that never answers, or that holds
// the call on an unlock prompt nobody sees, gives NoService instead of a hung program. Any
// thread; calls of one process take turns.
#include <chrono>

#include "platform/secrets/SecretStore.h"

namespace ovp {

class KeyringSecretStore final : public SecretStore {
public:
    explicit KeyringSecretStore(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    SecretResult store(std::string_view program, std::string_view name, std::string_view secret) override;
    SecretResult lookup(std::string_view program, std::string_view name, std::string& secret) override;
    SecretResult clear(std::string_view program, std::string_view name) override;

private:
    std::chrono::milliseconds timeout_;
};

}  // namespace ovp
