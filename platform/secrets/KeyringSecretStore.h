#pragma once
// The secret store on the desktop's Secret Service (GNOME Keyring, KWallet's service) through
// libsecret. Each call waits at most the time-out: a service that never answers, or that holds
// the call on an unlock prompt nobody sees, gives NoService instead of a hung program. Any
// thread; calls of one process take turns.
// libsecret lives in the keyring library (libovkeyring.so beside this one), loaded on the first
// call: a program that never asks the keyring does not map libsecret and GIO at its start. Where
// that library cannot be loaded, every call gives NoService (and a log line).
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/secrets/SecretStore.h"

namespace ovp {

class KeyringSecretStore final : public SecretStore {
public:
    explicit KeyringSecretStore(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~KeyringSecretStore() override;

    SecretResult store(std::string_view program, std::string_view name, std::string_view secret) override;
    SecretResult lookup(std::string_view program, std::string_view name, std::string& secret) override;
    SecretResult clear(std::string_view program, std::string_view name) override;

private:
    // The keyring library's store, made on the first call; null when the library is missing.
    SecretStore* service();

    std::chrono::milliseconds timeout_;
    std::once_flag made_;
    std::unique_ptr<SecretStore> service_;
};

}  // namespace ovp
